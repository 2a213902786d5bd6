import en from "./locales/en";
import fr from "./locales/fr";
import de from "./locales/de";
import it from "./locales/it";
import es from "./locales/es";
import hi from "./locales/hi";
import zh from "./locales/zh";
import type { LanguageCode } from "./languages";

type Tree = { [key: string]: string | Tree };

const SHARED: Record<LanguageCode, Tree> = { en, fr, de, it, es, hi, zh };

// Each page or feature keeps its own sections beside it, one file per
// language (`locales/<code>.ts`, default export: an object of sections), so
// pages can be written side by side without touching one shared file.
const FRAGMENTS = import.meta.glob<{ default: Tree }>(["../pages/*/locales/*.ts", "../features/*/locales/*.ts", "./errors/*.ts"], {
  eager: true,
});

function merge(into: Tree, from: Tree, path: string): void {
  for (const [key, value] of Object.entries(from)) {
    const here = into[key];
    if (here === undefined) into[key] = value;
    else if (typeof here === "object" && typeof value === "object") merge(here, value, `${path}${key}.`);
    else throw new Error(`language key defined twice: ${path}${key}`);
  }
}

function build(): Record<LanguageCode, Tree> {
  const out = {} as Record<LanguageCode, Tree>;
  for (const [code, tree] of Object.entries(SHARED) as [LanguageCode, Tree][]) {
    out[code] = structuredClone(tree);
  }
  for (const [file, mod] of Object.entries(FRAGMENTS)) {
    const code = file.slice(file.lastIndexOf("/") + 1, -3) as LanguageCode;
    if (!(code in out)) throw new Error(`unknown language file ${file}`);
    merge(out[code], mod.default, "");
  }
  return out;
}

export const RESOURCES: Record<LanguageCode, Tree> = build();
