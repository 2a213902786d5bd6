type Tree = { [k: string]: string | Tree };

/**
 * Our texts carry only "_one" and "_other". The library asks for the CLDR category
 * ("_many" in French, Italian, Spanish...), so every category other than "one"
 * is given the "_other" text.
 */
export function expandPluralForms(tree: Tree, locale: string): Tree {
  const categories = new Intl.PluralRules(locale).resolvedOptions().pluralCategories;
  const extra = categories.filter((c) => c !== "one" && c !== "other");
  const out: Tree = {};
  for (const [key, value] of Object.entries(tree)) {
    if (typeof value !== "string") {
      out[key] = expandPluralForms(value, locale);
      continue;
    }
    out[key] = value;
    if (key.endsWith("_other")) {
      const base = key.slice(0, -"_other".length);
      for (const c of extra) if (!(`${base}_${c}` in tree)) out[`${base}_${c}`] = value;
    }
  }
  return out;
}

/** The key suffix a count selects in a language: "_one" for the CLDR category one, else "_other". */
export function pluralSuffix(locale: string, count: number): "_one" | "_other" {
  return new Intl.PluralRules(locale).select(count) === "one" ? "_one" : "_other";
}
