// Finds the texts the back end can send: every prose literal of its C++ sources, less the texts
// that never reach the page (SQL, protocol lines, generated code, lines for standard error).
// Used by the tests only; kept apart so the test reads as the rule it checks.

/** The source with comments taken out, string literals kept. */
export function withoutComments(src: string): string {
  let out = "";
  let i = 0;
  while (i < src.length) {
    const c = src[i];
    if (src.startsWith('R"', i) && !/\w/.test(src[i - 1] ?? "")) {
      const m = /^R"([^(]*)\(/.exec(src.slice(i, i + 40));
      const end = m ? src.indexOf(`)${m[1]}"`, i) : -1;
      if (m && end > 0) {
        out += '""';
        i = end + m[1].length + 2;
        continue;
      }
    }
    if (c === '"' || (c === "'" && !/[0-9A-Za-z]/.test(src[i - 1] ?? ""))) {
      let j = i + 1;
      while (j < src.length && src[j] !== c) j += src[j] === "\\" ? 2 : 1;
      out += src.slice(i, j + 1);
      i = j + 1;
    } else if (src.startsWith("//", i)) {
      while (i < src.length && src[i] !== "\n") i++;
    } else if (src.startsWith("/*", i)) {
      i = src.indexOf("*/", i + 2) + 2;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

// Calls whose texts go to standard error or a log, not to a command's answer.
const LOGS = /\b(fprintf|fputs|printf|perror|fmt::print|std::cerr|std::cout|g_warning|g_message|g_printerr)\b/;

// Literals that are not prose a user reads: SQL, protocol and generated text, format strings for
// logs, URLs and policies, key armour, command names ("menu:get").
const NOT_PROSE = [
  /\\[rn0-9]/,
  /%[-0-9.]*(s|d|u|zu|x)/,
  /:\/\//,
  /^\s*(SELECT|INSERT|DELETE|CREATE|ALTER|PRAGMA|UPDATE)\b/,
  /'self'|'none'/,
  /^-----/,
];

/** A C++ string literal's text, with its escapes for quotes and backslashes resolved. */
function unescape(text: string): string {
  return text.replace(/\\(["'\\])/g, "$1").replace(/\\u([0-9a-fA-F]{4})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
}

/** Each literal of `code` with the adjacent literals joined, as the compiler joins them. */
function joined(code: string): string[] {
  return [...code.matchAll(/"((?:[^"\\\n]|\\.)*)"(?:\s*"(?:[^"\\\n]|\\.)*")*/g)].map((m) =>
    [...m[0].matchAll(/"((?:[^"\\\n]|\\.)*)"/g)].map((x) => x[1]).join(""),
  );
}

/** Every string literal of a source, joined and unescaped: the texts a row may be built from. */
export function allLiterals(src: string): string[] {
  return joined(withoutComments(src)).map(unescape);
}

/** Prose: two words of letters with a space between, or one word beside a formatted part or
 * a joined text ("starting {}", "connect {}:443: {}", "Empty {}.", "starting " + name). */
export function isProse(text: string): boolean {
  const words = text.replace(/\{[^}]*\}/g, " ");
  if (/[A-Za-z]{2,}[,;:]? +[A-Za-z]{2,}/.test(words)) return true;
  const joins = /\{[0-9]*(?::[^}]*)?\}/.test(text) || /^\s|\s$/.test(text);
  return joins && /(^|\s)[A-Za-z]{2,}(\s|$)/.test(words);
}

/** Each literal that reads as prose, outside the calls that write to standard error. */
export function proseLiterals(src: string): string[] {
  const out: string[] = [];
  for (const statement of withoutComments(src).split(/;\s*\n|\{\s*\n/)) {
    if (LOGS.test(statement)) continue;
    for (const text of joined(statement)) {
      if (NOT_PROSE.some((r) => r.test(text))) continue;
      if (!isProse(text)) continue;
      out.push(unescape(text));
    }
  }
  return out;
}

/** A pattern that finds `literal` inside a row's English text, each "{}" standing for any part. */
export function literalPattern(literal: string): RegExp {
  const source = literal
    .split(/\{[0-9]*(?::[^}]*)?\}/)
    .map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"))
    .join(".+?");
  // Whole words only: "starting " is not inside "Restarting".
  const before = /^[A-Za-z]/.test(literal) ? "(?<![A-Za-z])" : "";
  const after = /[A-Za-z]$/.test(literal) ? "(?![A-Za-z])" : "";
  return new RegExp(before + source + after, "s");
}
