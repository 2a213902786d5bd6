import type { ChartPoint } from "./types";
import { formatNumber } from "../../lib/format";

export const CHART = { height: 220, left: 46, right: 14, top: 14, bottom: 24 } as const;

/**
 * Evenly spaced axis values from 0 up to at least `v`: a step of 1, 2 or 5 times a power of ten,
 * at most five steps. The labels of these values show them exactly at every scale.
 */
export function niceTicks(v: number): number[] {
  const top = v > 0 ? v : 10;
  const mag = 10 ** Math.floor(Math.log10(top / 5));
  const step = [1, 2, 5, 10].map((f) => f * mag).find((s) => s * 5 >= top * (1 - 1e-9)) ?? 10 * mag;
  const count = Math.max(1, Math.ceil(top / step - 1e-9));
  // Built from whole multiples and rounded to the step's own digits: no 0.30000000000000004.
  const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
  const scale = 10 ** digits;
  return Array.from({ length: count + 1 }, (_, i) => Math.round(i * step * scale) / scale);
}

/** Axis labels with the fewest decimals that show every value exactly, or failing
 *  that (up to 4 decimals) at least tell them apart. */
export function axisLabels(values: readonly number[]): string[] {
  const exact = (v: number, digits: number) => {
    const scaled = v * 10 ** digits;
    return Math.abs(scaled - Math.round(scaled)) < 1e-6 + 1e-9 * Math.abs(scaled);
  };
  for (let digits = 0; digits <= 6; digits++) {
    if (values.every((v) => exact(v, digits))) return values.map((v) => formatNumber(v, digits));
  }
  for (let digits = 0; digits < 4; digits++) {
    const labels = values.map((v) => formatNumber(v, digits));
    if (new Set(labels).size === labels.length) return labels;
  }
  return values.map((v) => formatNumber(v, 4));
}

export interface ChartGeometry {
  max: number;
  /** The values the axis marks, 0 to max. */
  ticks: number[];
  xs: number[];
  y: (value: number) => number;
  bottom: number;
  plotWidth: number;
  barWidth: number;
  segments: Array<Array<{ x: number; y: number }>>;
}

export function chartGeometry(points: readonly ChartPoint[], width: number): ChartGeometry {
  const dests = points.map((p) => p.dest).filter((d): d is number => d !== null);
  const ticks = niceTicks(dests.length ? Math.max(...dests) : 10);
  const max = ticks[ticks.length - 1];
  const plotWidth = Math.max(0, width - CHART.left - CHART.right);
  const plotHeight = CHART.height - CHART.top - CHART.bottom;
  const bottom = CHART.height - CHART.bottom;
  const n = points.length;
  const xs = points.map((_, i) => (n === 1 ? CHART.left + plotWidth / 2 : CHART.left + (i / (n - 1)) * plotWidth));
  const y = (value: number) => bottom - (value / max) * plotHeight;
  const barWidth = n === 1 ? 6 : Math.max(2, plotWidth / (n - 1));
  const segments: ChartGeometry["segments"] = [];
  let run: Array<{ x: number; y: number }> = [];
  points.forEach((p, i) => {
    if (p.dest === null) {
      if (run.length) segments.push(run);
      run = [];
    } else run.push({ x: xs[i], y: y(p.dest) });
  });
  if (run.length) segments.push(run);
  return { max, ticks, xs, y, bottom, plotWidth, barWidth, segments };
}
