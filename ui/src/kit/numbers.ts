/** True when the text is a whole decimal number from min to max (white space around allowed). */
export function wholeNumberIn(text: string, min: number, max: number): boolean {
  if (!/^\s*\d+\s*$/.test(text)) return false;
  const n = Number(text.trim());
  return n >= min && n <= max;
}

/** A port typed in a form: a whole number 1–65535, else null (the channel reads ports as u16 and 0 is no port). */
export function portNumber(text: string): number | null {
  return wholeNumberIn(text, 1, 65535) ? Number(text.trim()) : null;
}
