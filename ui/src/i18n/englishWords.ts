import kept from "./keptEnglish.json";

const KEPT = new Set(kept.words);

// Chinese and Hindi share no letters with English, so a Latin word in their texts is either a
// name every language keeps or a text nobody translated. Words with digits are values.
/** The English words of a Chinese or Hindi text, leaving out placeholders and kept names. */
export function englishWords(text: string): string[] {
  return (text.replace(/\{\{[^}]*\}\}/g, "").match(/[A-Za-z][A-Za-z0-9._+-]*[A-Za-z0-9]/g) ?? []).filter(
    (w) => !/\d/.test(w) && !KEPT.has(w),
  );
}

/**
 * The texts on screen (text and title, placeholder and aria-label attributes) that hold English
 * words, once the `fixed` texts (names and labels the product keeps in English, data) are taken out.
 */
export function englishOnScreen(root: HTMLElement, fixed: readonly string[]): string[] {
  const texts: string[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) texts.push(walker.currentNode.textContent ?? "");
  for (const el of root.querySelectorAll("[title],[placeholder],[aria-label],[aria-description]"))
    for (const a of ["title", "placeholder", "aria-label", "aria-description"]) texts.push(el.getAttribute(a) ?? "");
  // Longest first, so a label is not cut up by a shorter one inside it.
  const drop = [...fixed].sort((a, b) => b.length - a.length);
  return texts.map((text) => drop.reduce((rest, f) => rest.split(f).join(" "), text)).filter((text) => englishWords(text).length > 0);
}
