import i18next from "i18next";
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { formatDate, formatDateTime, formatNumber, formatSize, formatTextSize } from "./format";

// No texts loaded: sizes take the units every language but French writes (the languages' own rows are
// checked beside them, in i18n/).
if (!i18next.isInitialized) void i18next.init({ lng: "en", resources: {}, initAsync: false, showSupportNotice: false });
afterAll(() => i18next.changeLanguage("en"));

describe("the page's number and date formatter", () => {
  it.each([
    ["en", 0, "0 B"],
    ["en", 19, "19 B"],
    ["de", 1023, "1.023 B"],
    ["en", 1024, "1.0 KB"],
    ["de", 1536, "1,5 KB"],
    ["it", 10 * 1024, "10,0 KB"],
    // never "1,024.0 KB": the unit follows the number as it is shown
    ["en", 1024 * 1024 - 1, "1.0 MB"],
    ["es", 3 * 1024 * 1024, "3,0 MB"],
    ["en", -5, "0 B"],
  ])("%s: %d bytes read %s", async (lng, bytes, text) => {
    await i18next.changeLanguage(lng);
    expect(formatSize(bytes)).toBe(text);
  });

  it("counts a text's size in the bytes it is saved as", async () => {
    await i18next.changeLanguage("en");
    expect(formatTextSize("hostname core-sw\n")).toBe("17 B");
    expect(formatTextSize("é".repeat(600))).toBe("1.2 KB");
  });

  it("writes decimals, counts and dates in the language chosen last", async () => {
    const at = Date.UTC(2026, 11, 16, 17, 21, 30);
    await i18next.changeLanguage("en");
    const english = [formatNumber(1234.5, 1), formatDateTime(at), formatDate(at)];
    await i18next.changeLanguage("de");
    expect(formatNumber(1234.5, 1)).toBe("1.234,5");
    expect(formatDateTime(at)).not.toBe(english[1]);
    expect(formatDate(at, { timeZone: "UTC" })).toBe("16.12.2026");
    await i18next.changeLanguage("zh");
    expect(formatDate(at, { timeZone: "UTC" })).toBe("2026/12/16");
    expect(english[0]).toBe("1,234.5");
  });
});

// Every date, time, size and decimal a person reads goes through the formatter above: a call that
// takes the system's language (no language given) or a fixed one, or toFixed, reads differently
// from the rest of the page.
describe("the page's sources", () => {
  // Texts for programs keep the plain dot: CSV cells and the fixed-width lines of a trace report.
  const PROGRAM_TEXT = new Set(["features/mtr/csv.ts", "pages/diagnostics/format.ts"]);
  const root = join(__dirname, "..");
  const files: string[] = [];
  const walk = (dir: string) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const p = join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name)) files.push(p);
    }
  };
  walk(root);

  it("format no date, time, size or number outside the page's formatter", () => {
    const found: string[] = [];
    for (const file of files) {
      const name = relative(root, file);
      if (name === "lib/format.ts") continue;
      readFileSync(file, "utf8")
        .split("\n")
        .forEach((line, i) => {
          if (/\.toLocale(Date|Time)?String\(/.test(line) || /new Intl\.(DateTimeFormat|NumberFormat)\((undefined|"|\))/.test(line))
            found.push(`${name}:${i + 1}: ${line.trim()}`);
          if (/\.toFixed\(/.test(line) && !PROGRAM_TEXT.has(name)) found.push(`${name}:${i + 1}: ${line.trim()}`);
          // sizes: a division by 1024 beside a unit of its own skips the bytes below 1 KB and the language's unit
          if (/\/ ?1024\b/.test(line)) found.push(`${name}:${i + 1}: ${line.trim()}`);
        });
    }
    expect(found).toEqual([]);
  });
});
