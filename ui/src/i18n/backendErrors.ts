import kept from "./keptEnglish.json";
import { RESOURCES } from "./resources";

// The back end speaks English only. Its error texts are matched against the English texts of
// the `backendErrors` section, where "{{name}}" stands for a variable part; a match is shown in
// the chosen language, anything unknown as it came. Every variable part is translated in turn:
// a part may itself be an error text (a system error under a prefix, the two failures of a
// fallback), and a part that is not one comes back as it was.
//
// Matching walks each row's fixed pieces with indexOf, never a backtracking pattern, and an
// unknown lead is looked for at a bounded number of ": " separators, so the work stays linear in
// the text whatever outside text (a program's standard error) reaches it.

interface Rule {
  key: string;
  /** The fixed pieces around the variable parts: one more than `names`. */
  pieces: string[];
  names: string[];
  /** Characters of fixed text: the more a row fixes, the sooner it is tried. */
  fixed: number;
}

const MAX_DEPTH = 3;
/** Leads tried before a known text: "<lead>: <lead>: Connection refused (os error 111)". */
const MAX_LEADS = 16;

function compile(key: string, english: string): Rule {
  const parts = english.split(/\{\{\s*(\w+)\s*\}\}/);
  const pieces = parts.filter((_, i) => i % 2 === 0);
  const names = parts.filter((_, i) => i % 2 === 1);
  return { key, pieces, names, fixed: pieces.reduce((n, p) => n + p.length, 0) };
}

const RULES: Rule[] = Object.entries(RESOURCES.en.backendErrors as Record<string, string>)
  .map(([key, english]) => compile(key, english))
  .sort((a, b) => b.fixed - a.fixed);

/**
 * The variable parts of `text` under `rule`, each as short as the rest allows (each at least one
 * character), or null. Placing each piece at its first occurrence leaves the most room for the
 * pieces after it, so no other placement needs trying.
 */
function matchRule(pieces: readonly string[], text: string): string[] | null {
  const first = pieces[0];
  if (!text.startsWith(first)) return null;
  if (pieces.length === 1) return text === first ? [] : null;
  const last = pieces[pieces.length - 1];
  if (!text.endsWith(last)) return null;
  const end = text.length - last.length;
  const values: string[] = [];
  let at = first.length;
  for (let i = 1; i < pieces.length - 1; i++) {
    const found = text.indexOf(pieces[i], at + 1);
    if (found < 0 || found > end) return null;
    values.push(text.slice(at, found));
    at = found + pieces[i].length;
  }
  if (end - at < 1) return null;
  values.push(text.slice(at, end));
  return values;
}

/** A back-end (or page) error text in the language `t` speaks; unknown texts come back unchanged. */
type Translate = (key: string, values: Record<string, string>) => string;

function translateWhole(text: string, t: Translate, depth: number): string | undefined {
  const trimmed = text.trim();
  for (const rule of RULES) {
    const found = matchRule(rule.pieces, trimmed);
    if (!found) continue;
    const values: Record<string, string> = {};
    rule.names.forEach((name, i) => {
      values[name] = translateBackendError(found[i], t, depth + 1);
    });
    return t(`backendErrors.${rule.key}`, values);
  }
  return undefined;
}

const KEPT_NAMES = new Set(kept.words);

/**
 * A detail the back end writes in lower case ("no records found for …") reads as a sentence when
 * it is the whole message: its first word takes a capital, unless it is a name kept as written
 * (pkexec, sh) or part of one (first_ttl, example.com). Scripts without case are left as they are.
 */
function asSentence(text: string): string {
  const first = /^(\p{Ll}[\p{L}\p{M}'’]*)(?=$|[\s:,;(])/u.exec(text);
  if (!first || KEPT_NAMES.has(first[1])) return text;
  return text.charAt(0).toLocaleUpperCase() + text.slice(1);
}

export function translateBackendError(text: string, t: Translate, depth = 0): string {
  if (depth > MAX_DEPTH) return text;
  const trimmed = text.trim();
  const whole = translateWhole(trimmed, t, depth);
  if (whole !== undefined) return depth === 0 ? asSentence(whole) : whole;
  // An unknown lead before a known text ("<lead>: Network is unreachable (os error 101)"): the
  // lead stays as it came, the rest is shown in the language.
  let at = trimmed.indexOf(": ");
  for (let tried = 0; at > 0 && tried < MAX_LEADS; tried++, at = trimmed.indexOf(": ", at + 2)) {
    const shown = translateWhole(trimmed.slice(at + 2), t, depth + 1);
    if (shown !== undefined) return `${trimmed.slice(0, at + 2)}${shown}`;
  }
  return text;
}
