/** A count or size field: base-10 integer, or null when blank, unparsable or 0 (meaning "not given"). */
export function optionalCount(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? null : n;
}
