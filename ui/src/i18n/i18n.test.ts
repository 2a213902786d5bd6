import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { englishWords } from "./englishWords";
import kept from "./keptEnglish.json";
import { LANGUAGES } from "./languages";
import { expandPluralForms, pluralSuffix } from "./plural";
import { RESOURCES } from "./resources";
import { initI18n, LocaleStore } from "./index";

type Tree = { [k: string]: string | Tree };

function leaves(tree: Tree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [k, v] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${k}` : k;
    if (typeof v === "string") out.set(key, v);
    else for (const [kk, vv] of leaves(v, key)) out.set(kk, vv);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([^}]+?)\s*\}\}/g)].map((m) => m[1]).sort();

describe("language resources", () => {
  const en = leaves(RESOURCES.en as unknown as Tree);

  it("cover the seven languages in picker order", () => {
    expect(LANGUAGES.map((l) => l.native)).toEqual(["English", "Français", "Deutsch", "Italiano", "Español", "हिन्दी", "中文"]);
    expect(Object.keys(RESOURCES).sort()).toEqual(LANGUAGES.map((l) => l.code).sort());
  });

  it.each(LANGUAGES.map((l) => l.code))("%s holds exactly the English keys and placeholders", (code) => {
    const other = leaves(RESOURCES[code] as unknown as Tree);
    expect([...other.keys()].sort()).toEqual([...en.keys()].sort());
    for (const [key, text] of en) {
      expect({ key, p: placeholders(other.get(key)!) }).toEqual({ key, p: placeholders(text) });
      expect(other.get(key)!.trim(), key).not.toBe("");
    }
  });

  // Chinese and Hindi share no letters with English, so a Latin word there is either a name every
  // language keeps or a text nobody translated. A few texts quote another system's own words; they
  // are listed with their reason beside the kept names.
  const QUOTES_OTHER_SYSTEMS = new Set(kept.quotes.flatMap((q) => q.keys));
  it.each(["zh", "hi"])("%s texts use no English word but names every language keeps", (code) => {
    const english: string[] = [];
    for (const [key, text] of leaves(RESOURCES[code as "zh" | "hi"] as unknown as Tree)) {
      if (QUOTES_OTHER_SYSTEMS.has(key)) continue;
      const words = englishWords(text);
      if (words.length) english.push(`${key}: ${words.join(" ")}`);
    }
    expect(english).toEqual([]);
  });

  // The page texts kept in English on purpose are listed once, each group with its reason, and
  // each is still written somewhere in the page's sources.
  it("list the page texts kept in English with their reason", () => {
    const sources: string[] = [];
    const walk = (dir: string) => {
      for (const e of readdirSync(dir, { withFileTypes: true })) {
        const p = join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else if (/\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name)) sources.push(readFileSync(p, "utf8"));
      }
    };
    walk(join(__dirname, ".."));
    const all = sources.join("\n");
    for (const q of kept.quotes) {
      expect(q.reason.length).toBeGreaterThan(20);
      for (const key of q.keys) expect(en.has(key), key).toBe(true);
    }
    for (const group of kept.page) {
      expect(group.reason.length, group.texts[0]).toBeGreaterThan(20);
      // a label and its description are shown joined by a dash
      for (const text of group.texts)
        expect(
          text.split(" \u2014 ").every((part) => all.includes(part)),
          text,
        ).toBe(true);
    }
  });

  it("give every text that starts with a count its plural forms", () => {
    const bare = [...en].filter(([key, text]) => /^\{\{count\}\} /.test(text) && !/_(one|other)$/.test(key));
    expect(bare.map(([key]) => key)).toEqual([]);
  });

  it.each([
    ["en", "diagnostics.dns.recordsCount", 1, "1 record"],
    ["de", "diagnostics.dns.recordsCount", 1, "1 Eintrag"],
    ["de", "devices.snmp.varsCount", 1, "1 Variable"],
    ["de", "lanscan.sweep.hostsBadge", 2, "2 Hosts"],
    ["fr", "diagnostics.portScan.openCount", 0, "0 ouvert"],
    ["it", "diagnostics.portScan.openCount", 3, "3 aperte"],
    ["hi", "lanscan.wifi.apsCount", 0, "0 AP"],
    ["zh", "diagnostics.portScan.portsProbed", 1, "已探测 1 个端口"],
  ])("%s %s with count %d reads %s", (lng, key, count, text) => {
    initI18n();
    expect(i18next.getFixedT(lng, "common")(key, { count })).toBe(text);
  });

  it.each(LANGUAGES.map((l) => l.code))("%s keeps the product name and only _one/_other plural keys", (code) => {
    const tree = leaves(RESOURCES[code] as unknown as Tree);
    expect(tree.get("guidedShell.appName")).toBe("Vextorin");
    expect(tree.get("sidebar.appName")).toBe("Vextorin");
    for (const key of tree.keys()) expect(key).not.toMatch(/_(zero|two|few|many)$/);
  });
});

describe("plural forms", () => {
  it.each([
    ["en", 1, "_one"],
    ["en", 0, "_other"],
    ["en", 2, "_other"],
    ["de", 1, "_one"],
    ["de", 0, "_other"],
    ["fr", 0, "_one"],
    ["fr", 1, "_one"],
    ["fr", 2, "_other"],
    ["fr", 1000000, "_other"],
    ["hi", 0, "_one"],
    ["hi", 1, "_one"],
    ["hi", 5, "_other"],
    ["es", 1, "_one"],
    ["es", 1000000, "_other"],
    ["it", 1, "_one"],
    ["zh", 0, "_other"],
    ["zh", 1, "_other"],
  ])("%s with count %d picks %s", (lng, count, suffix) => {
    expect(pluralSuffix(lng, count)).toBe(suffix);
  });

  it("resolve through the library with only _one and _other texts", () => {
    initI18n();
    const texts = {
      en: { one: "{{count}} issue", other: "{{count}} issues" },
      fr: { one: "{{count}} problème", other: "{{count}} problèmes" },
      hi: { one: "{{count}} समस्या", other: "{{count}} समस्याएँ" },
      zh: { one: "{{count}} 个问题", other: "{{count}} 个问题" },
    };
    for (const [lng, t] of Object.entries(texts)) {
      i18next.addResourceBundle(
        lng,
        "common",
        expandPluralForms({ sample: { issues_one: t.one, issues_other: t.other } }, lng),
        true,
        true,
      );
    }
    const fixed = (lng: string) => i18next.getFixedT(lng, "common");
    expect(fixed("en")("sample.issues", { count: 1 })).toBe("1 issue");
    expect(fixed("en")("sample.issues", { count: 0 })).toBe("0 issues");
    expect(fixed("fr")("sample.issues", { count: 0 })).toBe("0 problème");
    expect(fixed("fr")("sample.issues", { count: 1000000 })).toBe("1000000 problèmes");
    expect(fixed("hi")("sample.issues", { count: 0 })).toBe("0 समस्या");
    expect(fixed("zh")("sample.issues", { count: 1 })).toBe("1 个问题");
  });

  it("fall back to English, then to the key itself", () => {
    initI18n();
    i18next.addResourceBundle("en", "common", { onlyEnglish: { text: "English only" } }, true, true);
    expect(i18next.getFixedT("de", "common")("onlyEnglish.text")).toBe("English only");
    expect(i18next.getFixedT("pt", "common")("sidebar.navSection")).toBe("Diagnostics");
    expect(i18next.getFixedT("de", "common")("no.such.key")).toBe("no.such.key");
  });

  it("insert values without escaping", () => {
    initI18n();
    i18next.addResourceBundle("en", "common", { sample: { host: "Host {{host}}" } }, true, true);
    expect(i18next.getFixedT("en", "common")("sample.host", { host: "a<b>&c" })).toBe("Host a<b>&c");
  });
});

describe("the window's own texts", () => {
  it("follow the page's language: each change is told to the shell", async () => {
    initI18n();
    const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
    window.__VEXTORIN__ = {
      invoke: (cmd, args) => (calls.push({ cmd, args }), Promise.resolve(null)),
      listen: () => () => {},
      emit: () => {},
    };
    try {
      LocaleStore.getState().setLocale("de");
      LocaleStore.getState().setLocale("zh");
      await Promise.resolve();
      expect(calls.filter((c) => c.cmd === "shell:window:set_language").map((c) => c.args)).toEqual([
        { language: "de" },
        { language: "zh" },
      ]);
    } finally {
      LocaleStore.getState().setLocale("en");
      delete window.__VEXTORIN__;
    }
  });
});
