/** Ping limits: the back end reads the count as an unsigned 32-bit number; an IPv4 payload fits 65,507 bytes. */
export const MAX_PING_COUNT = 4294967295;
export const MAX_PING_SIZE = 65507;

/** A count or size field: base-10 integer, or null when blank, unparsable or 0 (meaning "not given"). */
export function optionalCount(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? null : n;
}

/**
 * Why the ping program could not run, from its own output: iputils writes one line "ping: <why>"
 * (often "<host>: <system text>") to standard error and ends. Null when no such line came.
 */
export function pingFailure(lines: readonly string[]): string | null {
  for (let i = lines.length - 1; i >= 0; i--) {
    const m = /^ping: (.+)$/.exec(lines[i].trim());
    if (m) return m[1];
  }
  return null;
}

export type UnreachableKind = "host" | "net" | "port" | "protocol";

/** A run that got no reply, from iputils' closing statistics and its first unreachable report. */
export interface NoReply {
  host: string;
  sent: number;
  unreachable: { from: string; kind: UnreachableKind } | null;
}

/** What a finished run that got no reply at all said about it; null when a reply came or no statistics were printed. */
export function pingNoReply(lines: readonly string[]): NoReply | null {
  let host: string | null = null;
  let sent: number | null = null;
  for (let i = lines.length - 1; i >= 0 && sent === null; i--) {
    const m = /^(\d+) packets transmitted, (\d+) received/.exec(lines[i].trim());
    if (!m) continue;
    if (m[2] !== "0") return null;
    sent = Number(m[1]);
    const title = i > 0 ? /^--- (.+) ping statistics ---$/.exec(lines[i - 1].trim()) : null;
    host = title ? title[1] : null;
  }
  if (sent === null || host === null) return null;
  let unreachable: NoReply["unreachable"] = null;
  for (const line of lines) {
    const m = /^From (\S+)(?: \([^)]*\))?:? icmp_seq=\d+ Destination (Host|Net|Port|Protocol) Unreachable/.exec(line.trim());
    if (m) {
      unreachable = { from: m[1], kind: m[2].toLowerCase() as UnreachableKind };
      break;
    }
  }
  return { host, sent, unreachable };
}
