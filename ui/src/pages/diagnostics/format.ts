import { portNumber } from "../../kit/numbers";
import { formatDateTime } from "../../lib/format";
import type { TraceHop } from "../../features/mtr/commands";

const ms = (label: string, v: number | null) => (v === null || v === undefined ? `${label}     -` : `${label} ${v.toFixed(1)}ms`);

/** One fixed-width line of the traceroute output. */
export function formatHopLine(h: TraceHop): string {
  return [
    `${String(h.ttl).padStart(2)}. ${(h.hosts[0] ?? "???").padEnd(40)} `,
    `${h.lossPct.toFixed(1).padStart(5)}%  `,
    `${`${h.sent}/${h.recv}`.padStart(5)}  `,
    `${ms("Last:", h.lastMs).padEnd(16)}  `,
    ms("Avg:", h.avgMs),
  ].join("");
}

/** Hops that say nothing (no host and no reply) are left out of the output. */
export function visibleHops<T extends TraceHop>(hops: readonly T[]): T[] {
  return hops.filter((h) => h.hosts.length > 0 || h.recv > 0);
}

export type CertBadge = { kind: "expired" } | { kind: "expiring"; days: number } | { kind: "valid"; days: number };

export function certificateBadge(expired: boolean, daysRemaining: number): CertBadge {
  if (expired) return { kind: "expired" };
  return daysRemaining < 14 ? { kind: "expiring", days: daysRemaining } : { kind: "valid", days: daysRemaining };
}

/** The port text as a number: empty is 443, a whole number 1–65535 itself, anything else null. */
export function tlsPort(text: string): number | null {
  if (text.trim() === "") return 443;
  return portNumber(text);
}

export function blankToNull(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}

const RFC3339_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;

/**
 * A date the back end sends in RFC 3339 (UTC), written the way the reader's language writes
 * dates, with the time zone named; any other text (an unreadable date's error) through `other`.
 */
export function readerDate(text: string, other: (text: string) => string, timeZone?: string): string {
  const when = RFC3339_UTC.test(text) ? new Date(text) : null;
  if (!when || Number.isNaN(when.getTime())) return other(text);
  return formatDateTime(when, { dateStyle: "medium", timeStyle: "long", timeZone });
}

/** Ports as runs: [21, 22, 23, 25, 80] reads "21–23, 25, 80" (repeats said once). */
export function portRanges(ports: readonly number[]): string {
  const sorted = [...new Set(ports)].sort((a, b) => a - b);
  const out: string[] = [];
  for (let i = 0; i < sorted.length;) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    out.push(j === i ? String(sorted[i]) : `${sorted[i]}–${sorted[j]}`);
    i = j + 1;
  }
  return out.join(", ");
}
