/** True when the text is a whole decimal number from min to max (white space around allowed). */
export function wholeNumberIn(text: string, min: number, max: number): boolean {
  if (!/^\s*\d+\s*$/.test(text)) return false;
  const n = Number(text.trim());
  return n >= min && n <= max;
}
