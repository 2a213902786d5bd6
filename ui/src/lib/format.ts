import i18next from "i18next";

// Dates, times, sizes and decimals as the page's language writes them: every text the page shows
// or writes for a person goes through here, so one choice of language reads the same everywhere.
// Texts for programs (CSV cells, fixed-width program lines) keep their own plain form.

/** The page's language, as Intl reads it; English until the text layer has started. */
export function pageLocale(): string {
  const code = i18next.resolvedLanguage ?? i18next.language;
  return code && code !== "cimode" ? code : "en";
}

const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function numberFormat(options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const locale = pageLocale();
  const key = `${locale} ${JSON.stringify(options)}`;
  let f = numberFormats.get(key);
  if (!f) {
    f = new Intl.NumberFormat(locale, options);
    numberFormats.set(key, f);
  }
  return f;
}

function dateFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const locale = pageLocale();
  const key = `${locale} ${JSON.stringify(options)}`;
  let f = dateFormats.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, options);
    dateFormats.set(key, f);
  }
  return f;
}

/** A number with exactly `digits` decimals (none by default), grouped as the language groups. */
export function formatNumber(value: number | bigint, digits = 0): string {
  return numberFormat({ minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

// Size units as each language writes them (French counts octets); a language without a row keeps B, KB, MB.
const SIZE_UNITS = { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" } as const;

function sized(unit: keyof typeof SIZE_UNITS, value: string): string {
  return i18next.t(`units.${unit}`, { ns: "common", value, defaultValue: SIZE_UNITS[unit] });
}

/** Bytes whole below 1 KB, else KB or MB (1024 each) with one decimal: "19 B", "1,5 KB" in German, "1,5 Ko" in French. */
export function formatSize(bytes: number): string {
  const n = Math.max(0, Math.round(bytes));
  // the unit is chosen on the number as shown, so 1023.96 KB reads 1.0 MB, not 1,024.0 KB
  if (n < 1024) return sized("bytes", formatNumber(n));
  if (Math.round((n / 1024) * 10) < 1024 * 10) return sized("kilobytes", formatNumber(n / 1024, 1));
  return sized("megabytes", formatNumber(n / (1024 * 1024), 1));
}

/** The size of a text as saved (UTF-8), in the units above. */
export function formatTextSize(text: string): string {
  return formatSize(new TextEncoder().encode(text).length);
}

type When = Date | number;

/** A date and time; medium date and time by default. */
export function formatDateTime(at: When, options: Intl.DateTimeFormatOptions = { dateStyle: "medium", timeStyle: "medium" }): string {
  return dateFormat(options).format(at);
}

/** A date alone; medium by default. */
export function formatDate(at: When, options: Intl.DateTimeFormatOptions = { dateStyle: "medium" }): string {
  return dateFormat(options).format(at);
}

/** A time of day alone; hours and minutes by default. */
export function formatTime(at: When, options: Intl.DateTimeFormatOptions = { timeStyle: "short" }): string {
  return dateFormat(options).format(at);
}
