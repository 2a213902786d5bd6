import i18next from "i18next";
import { afterAll, describe, expect, it } from "vitest";
import { formatSize } from "../lib/format";
import { LANGUAGES } from "./languages";
import { initI18n } from "./index";

initI18n();
afterAll(() => i18next.changeLanguage("en"));

// Each language's size units, through the page's one size formatter.
describe("sizes in every language", () => {
  const SIZES: Record<string, [string, string, string]> = {
    en: ["19 B", "1.5 KB", "3.0 MB"],
    fr: ["19 o", "1,5 Ko", "3,0 Mo"],
    de: ["19 B", "1,5 KB", "3,0 MB"],
    it: ["19 B", "1,5 KB", "3,0 MB"],
    es: ["19 B", "1,5 KB", "3,0 MB"],
    hi: ["19 B", "1.5 KB", "3.0 MB"],
    zh: ["19 B", "1.5 KB", "3.0 MB"],
  };
  it.each(LANGUAGES.map((l) => l.code))("%s", async (code) => {
    await i18next.changeLanguage(code);
    expect([19, 1536, 3 * 1024 * 1024].map(formatSize)).toEqual(SIZES[code]);
  });
});
