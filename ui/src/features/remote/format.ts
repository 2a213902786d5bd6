import { formatDateTime, formatNumber } from "../../lib/format";
// Members of reports and hops pass the validator unchecked: read them defensively.
const DASH = "—";

export function num(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

export function str(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

export function fmtMs(v: unknown): string {
  const n = num(v);
  return n === null ? DASH : `${Math.round(n)} ms`;
}

export function fmtMbps(v: unknown): string {
  const n = num(v);
  if (n === null) return DASH;
  return `${formatNumber(n, n < 100 ? 1 : 0)} Mbps`;
}

export function fmtText(v: unknown): string {
  return str(v) ?? DASH;
}

export function fmtDateTime(ms: number): string {
  return formatDateTime(ms);
}

export interface HopRow {
  ttl: string;
  host: string;
  loss: number | null;
  last: string;
  avg: string;
}

/** Rows of a trace, in the order received; hops with no host and no reply are left out. */
export function hopRows(hops: unknown[]): HopRow[] {
  const rows: HopRow[] = [];
  for (const h of hops) {
    if (typeof h !== "object" || h === null) continue;
    const hop = h as Record<string, unknown>;
    const hosts = Array.isArray(hop.hosts) ? hop.hosts : [];
    const first = hosts.find((x) => typeof x === "string" && x !== "") as string | undefined;
    const host = first ?? str(hop.host) ?? null;
    const recv = num(hop.recv) ?? 0;
    if (!host && recv <= 0) continue;
    const ttl = num(hop.ttl);
    rows.push({
      ttl: ttl === null ? DASH : String(ttl),
      host: host ?? "*",
      loss: num(hop.lossPct) ?? num(hop.loss),
      last: fmtMs(hop.lastMs ?? hop.last),
      avg: fmtMs(hop.avgMs ?? hop.avg),
    });
  }
  return rows;
}
