import { toCsv } from "../../lib/csv";
import type { HopRow } from "./types";

const fixed = (v: number | null, digits: number) => (v === null || v === undefined ? "" : v.toFixed(digits));

export const HOP_CSV_HEADER = [
  "ttl",
  "host",
  "loss_pct",
  "sent",
  "recv",
  "last_ms",
  "avg_ms",
  "best_ms",
  "worst_ms",
  "stddev_ms",
  "jitter_ms",
] as const;

export function hopsCsv(hops: readonly HopRow[]): string {
  return toCsv(
    HOP_CSV_HEADER,
    hops.map((h) => [
      h.ttl,
      h.hosts[0] ?? "*",
      h.lossPct.toFixed(1),
      h.sent,
      h.recv,
      fixed(h.lastMs, 2),
      fixed(h.avgMs, 2),
      fixed(h.bestMs, 2),
      fixed(h.worstMs, 2),
      fixed(h.stddevMs, 2),
      fixed(h.jitterMs, 2),
    ]),
  );
}

/** One fixed-width text line per hop; a hop that never answered shows "???" at full loss. */
export function hopLine(h: HopRow): string {
  const ttl = String(h.ttl).padStart(2);
  const host = (h.hosts[0] ?? "???").padEnd(40);
  const lossPct = h.recv === 0 && h.sent > 0 ? 100 : h.lossPct;
  const loss = lossPct.toFixed(1).padStart(5);
  const counts = `${h.sent}/${h.recv}`.padStart(5);
  const last = (h.lastMs === null ? "Last:     -" : `Last: ${h.lastMs.toFixed(1)}ms`).padEnd(16);
  const avg = h.avgMs === null ? "Avg:     -" : `Avg: ${h.avgMs.toFixed(1)}ms`;
  return `${ttl}. ${host} ${loss}%  ${counts}  ${last}  ${avg}`;
}
