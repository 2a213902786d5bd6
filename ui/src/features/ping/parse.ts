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
