import { describe, expect, it } from "vitest";
import { axisLabels, niceTicks, chartGeometry } from "./chart";
import { hopLine, hopsCsv } from "./csv";
import type { HopRow } from "./types";

const row = (over: Partial<HopRow>): HopRow => ({
  ttl: 1,
  hosts: ["10.0.0.1"],
  sent: 10,
  recv: 10,
  lossPct: 0,
  lastMs: 1.234,
  avgMs: 2.5,
  bestMs: 1,
  worstMs: 4,
  stddevMs: 0.5,
  jitterMs: 0.25,
  spark: [],
  ...over,
});

describe("hopsCsv", () => {
  it("writes a silent hop with a star, 100.0 and empty times", () => {
    const silent = row({
      ttl: 3,
      hosts: [],
      recv: 0,
      lossPct: 100,
      lastMs: null,
      avgMs: null,
      bestMs: null,
      worstMs: null,
      stddevMs: null,
      jitterMs: null,
    });
    const lines = hopsCsv([row({}), silent]).split("\r\n");
    expect(lines[0]).toBe(`"ttl","host","loss_pct","sent","recv","last_ms","avg_ms","best_ms","worst_ms","stddev_ms","jitter_ms"`);
    expect(lines[1]).toBe(`"1","10.0.0.1","0.0","10","10","1.23","2.50","1.00","4.00","0.50","0.25"`);
    expect(lines[2]).toBe(`"3","*","100.0","10","0","","","","","",""`);
  });
});

describe("hopLine", () => {
  it("lays out a hop in fixed columns", () => {
    expect(hopLine(row({ ttl: 7, sent: 12, recv: 9, lossPct: 25 }))).toBe(
      ` 7. ${"10.0.0.1".padEnd(40)}  25.0%   12/9  Last: 1.2ms       Avg: 2.5ms`,
    );
  });
  it("shows silent rows as ??? at full loss; dashes for missing times", () => {
    expect(hopLine(row({ ttl: 4, recv: 0, lastMs: null, avgMs: null, hosts: [], sent: 3, lossPct: 100 }))).toBe(
      ` 4. ${"???".padEnd(40)} 100.0%    3/0  Last:     -       Avg:     -`,
    );
    expect(hopLine(row({ hosts: [], recv: 1, lastMs: null, avgMs: null }))).toContain("???");
    expect(hopLine(row({ lastMs: null, avgMs: null }))).toMatch(/Last: {5}- {7}Avg: {5}-$/);
  });
});

describe("chart", () => {
  it("breaks the line at lost rounds and centres a single point", () => {
    const g = chartGeometry(
      [
        { round: 1, dest: 10, loss: 0 },
        { round: 2, dest: 20, loss: 0 },
        { round: 3, dest: null, loss: 100 },
        { round: 4, dest: 5, loss: 0 },
      ],
      460,
    );
    expect(g.max).toBe(20);
    expect(g.segments.map((s) => s.length)).toEqual([2, 1]);
    expect(g.xs[0]).toBe(46);
    expect(g.xs[3]).toBe(446);
    expect(g.y(20)).toBe(14);
    const one = chartGeometry([{ round: 1, dest: null, loss: 0 }], 460);
    expect(one.max).toBe(10);
    expect(one.xs[0]).toBe(246);
    expect(one.barWidth).toBe(6);
  });

  it.each([
    [
      [0, 25, 50, 75, 100],
      ["0", "25", "50", "75", "100"],
    ],
    [
      [0, 2.5, 5, 7.5, 10],
      ["0.0", "2.5", "5.0", "7.5", "10.0"],
    ],
    [
      [0, 0.125, 0.25, 0.375, 0.5],
      ["0.000", "0.125", "0.250", "0.375", "0.500"],
    ],
    [
      [0, 1 / 3, 2 / 3, 1],
      ["0.0", "0.3", "0.7", "1.0"],
    ],
    [
      [0, 0.25, 0.5, 0.75, 1],
      ["0.00", "0.25", "0.50", "0.75", "1.00"],
    ],
    [
      [0, 0.05, 0.1, 0.15, 0.2],
      ["0.00", "0.05", "0.10", "0.15", "0.20"],
    ],
  ])("axis labels for %j differ", (values, labels) => {
    expect(axisLabels(values)).toEqual(labels);
  });

  // From a thousandth of a millisecond to ten seconds: every mark is labelled with the value
  // it stands at, the marks are evenly spaced, distinct, and reach the highest value.
  it.each([0.001, 0.0013, 0.004, 0.01, 0.03, 0.05, 0.07, 0.2, 0.45, 1, 3.3, 9, 27, 64, 150, 999, 1234, 5000, 10000])(
    "axis marks for a path of %d ms say what they measure",
    (highest) => {
      const ticks = niceTicks(highest);
      const labels = axisLabels(ticks);
      expect(ticks[0]).toBe(0);
      expect(ticks.at(-1)).toBeGreaterThanOrEqual(highest);
      expect(ticks.length).toBeGreaterThanOrEqual(3);
      expect(ticks.length).toBeLessThanOrEqual(6);
      const step = ticks[1];
      ticks.forEach((t, i) => expect(t).toBeCloseTo(i * step, 9));
      expect(new Set(labels).size).toBe(labels.length);
      labels.forEach((label, i) => expect(Number(label.replace(/,/g, ""))).toBeCloseTo(ticks[i], 9));
    },
  );

  it("marks a path of a few hundredths of a millisecond 0.00 to 0.05, none left out", () => {
    expect(axisLabels(niceTicks(0.05))).toEqual(["0.00", "0.01", "0.02", "0.03", "0.04", "0.05"]);
    expect(axisLabels(niceTicks(0.045))).toEqual(["0.00", "0.01", "0.02", "0.03", "0.04", "0.05"]);
    expect(axisLabels(niceTicks(0.001))).toEqual(["0.0000", "0.0002", "0.0004", "0.0006", "0.0008", "0.0010"]);
    expect(axisLabels(niceTicks(10000))).toEqual(["0", "2,000", "4,000", "6,000", "8,000", "10,000"]);
  });
});
