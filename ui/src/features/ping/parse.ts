/** Ping limits: the back end reads the count as an unsigned 32-bit number; an IPv4 payload fits 65,507 bytes. */
export const MAX_PING_COUNT = 4294967295;
export const MAX_PING_SIZE = 65507;

/** A count or size field: base-10 integer, or null when blank, unparsable or 0 (meaning "not given"). */
export function optionalCount(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? null : n;
}
