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

type Cell = string | number | null | undefined;

/** Every cell quoted, spreadsheet formulas defused, CR LF between rows. */
export function toCsv(header: readonly Cell[], rows: ReadonlyArray<readonly Cell[]>): string {
  const cell = (v: Cell) => {
    let s = v === null || v === undefined ? "" : String(v);
    if (/^[=+\-@\t\r]/.test(s)) s = `'${s}`;
    return `"${s.replace(/"/g, '""')}"`;
  };
  return [header, ...rows].map((r) => r.map(cell).join(",")).join("\r\n");
}
