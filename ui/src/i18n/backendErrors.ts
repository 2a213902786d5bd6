import { RESOURCES } from "./resources";

// The back end speaks English only. Its error texts are matched against the English texts of
// the `backendErrors` section, where "{{name}}" stands for a variable part; a match is shown in
// the chosen language, anything unknown as it came. Variable parts whose name starts with
// `detail` are error texts themselves (a system error under a prefix) and are translated in turn.

interface Rule {
  key: string;
  pattern: RegExp;
  names: string[];
  /** Characters of fixed text: the more a pattern fixes, the sooner it is tried. */
  fixed: number;
}

const NESTED = "detail";
const MAX_DEPTH = 3;

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function compile(key: string, english: string): Rule {
  const names: string[] = [];
  const parts = english.split(/\{\{\s*(\w+)\s*\}\}/);
  let source = "";
  let fixed = 0;
  parts.forEach((part, i) => {
    if (i % 2 === 1) {
      names.push(part);
      source += "(.+?)";
    } else {
      source += escape(part);
      fixed += part.length;
    }
  });
  return { key, pattern: new RegExp(`^${source}$`, "s"), names, fixed };
}

const RULES: Rule[] = Object.entries(RESOURCES.en.backendErrors as Record<string, string>)
  .map(([key, english]) => compile(key, english))
  .sort((a, b) => b.fixed - a.fixed);

/** A back-end (or page) error text in the language `t` speaks; unknown texts come back unchanged. */
type Translate = (key: string, values: Record<string, string>) => string;

export function translateBackendError(text: string, t: Translate, depth = 0): string {
  if (depth > MAX_DEPTH) return text;
  const trimmed = text.trim();
  for (const rule of RULES) {
    const m = rule.pattern.exec(trimmed);
    if (!m) continue;
    const values: Record<string, string> = {};
    rule.names.forEach((name, i) => {
      values[name] = name.startsWith(NESTED) ? translateBackendError(m[i + 1], t, depth + 1) : m[i + 1];
    });
    return t(`backendErrors.${rule.key}`, values);
  }
  // An unknown lead before a known text ("<lead>: Network is unreachable (os error 101)"): the
  // lead stays as it came, the rest is shown in the language.
  for (let at = trimmed.indexOf(": "); at > 0; at = trimmed.indexOf(": ", at + 2)) {
    const rest = trimmed.slice(at + 2);
    const shown = translateBackendError(rest, t, depth + 1);
    if (shown !== rest) return `${trimmed.slice(0, at + 2)}${shown}`;
  }
  return text;
}
