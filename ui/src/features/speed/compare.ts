import { MLAB_MEDIANS, type Median } from "./medians";
import { formatDate, formatNumber } from "../../lib/format";

export const REGION_KEY = "vextorin-mlab-region";
export const GLOBAL = "GLOBAL";

const inTable = (code: string | null | undefined): code is string =>
  Boolean(code) && Object.prototype.hasOwnProperty.call(MLAB_MEDIANS.countries, code as string);

/** The region compared with on first display of a result. */
export function initialRegion(stored: string | null, serverCountry: string | null, language: string): string {
  if (stored === GLOBAL || inTable(stored)) return stored as string;
  if (inTable(serverCountry)) {
    const m = MLAB_MEDIANS.countries[serverCountry];
    if (m.down !== null || m.up !== null) return serverCountry;
  }
  const region = language.split(/[-_]/)[1]?.toUpperCase();
  if (inTable(region)) return region;
  return GLOBAL;
}

let names: Intl.DisplayNames | null | undefined;
export function regionName(code: string): string {
  if (code === GLOBAL) return "Global";
  if (names === undefined) {
    try {
      names = new Intl.DisplayNames(["en"], { type: "region" });
    } catch {
      names = null;
    }
  }
  try {
    return names?.of(code) ?? code;
  } catch {
    return code;
  }
}

/** "GLOBAL" first, then the table's codes by English name. */
let options: string[] | null = null;
export function regionOptions(): string[] {
  if (!options) {
    const named = Object.keys(MLAB_MEDIANS.countries).map((code) => [code, regionName(code)] as const);
    named.sort((a, b) => a[1].localeCompare(b[1], "en"));
    options = [GLOBAL, ...named.map(([code]) => code)];
  }
  return options;
}

export function medianOf(region: string): Median {
  return region === GLOBAL ? MLAB_MEDIANS.global : (MLAB_MEDIANS.countries[region] ?? { down: null, up: null });
}

export interface Comparison {
  median: string;
  ratio: string | null;
  tone: "success" | "neutral" | "warning";
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The measured rate against the region's median, in the language `t` speaks. */
export function compare(measured: number | null, median: number | null, t: Translate): Comparison {
  const medianText = median === null ? t("speedtest.compare.medianUnknown") : t("speedtest.compare.median", { value: median });
  if (measured === null || median === null || !(median > 0)) return { median: medianText, ratio: null, tone: "neutral" };
  const ratio = measured / median;
  if (ratio >= 1) return { median: medianText, ratio: t("speedtest.compare.above", { ratio: formatNumber(ratio, 1) }), tone: "success" };
  return {
    median: medianText,
    ratio: t("speedtest.compare.below", { percent: Math.round(ratio * 100) }),
    tone: ratio >= 0.25 ? "neutral" : "warning",
  };
}

/** 2026-06-09 -> "9 Jun 2026". */
export function updatedText(iso: string): string {
  return formatDate(new Date(`${iso}T00:00:00Z`), {
    day: "numeric",
    month: "short",
    year: "numeric",
    timeZone: "UTC",
  });
}
