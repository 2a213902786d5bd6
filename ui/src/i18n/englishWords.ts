import kept from "./keptEnglish.json";

const KEPT = new Set(kept.words);

// Chinese and Hindi share no letters with English, so a Latin word in their texts is either a
// name every language keeps or a text nobody translated. Words with digits are values.
/** The English words of a Chinese or Hindi text, leaving out placeholders and kept names. */
export function englishWords(text: string): string[] {
  return (text.replace(/\{\{[^}]*\}\}/g, "").match(/[A-Za-z][A-Za-z0-9.+-]*[A-Za-z0-9]/g) ?? []).filter(
    (w) => !/\d/.test(w) && !KEPT.has(w),
  );
}
