// Minimal stand-in: the Path Analysis page's own store replaces this module.
import { create } from "zustand";

export interface HopRow {
  ttl: number;
  hosts: string[];
  sent: number;
  recv: number;
  lossPct: number;
  lastMs: number | null;
  avgMs: number | null;
  bestMs: number | null;
  worstMs: number | null;
  stddevMs: number | null;
  jitterMs: number | null;
  spark: Array<number | null>;
}

interface PathState {
  target: string;
  targetIp: string | null;
  hops: HopRow[];
}

export const PathStore = create<PathState>(() => ({ target: "1.1.1.1", targetIp: null, hops: [] }));

export function toCsv(rows: ReadonlyArray<ReadonlyArray<string | number | null | undefined>>): string {
  const cell = (v: string | number | null | undefined) => {
    const s = v === null || v === undefined ? "" : String(v);
    return /[",\n\r]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
  };
  return rows.map((r) => r.map(cell).join(",")).join("\n");
}
