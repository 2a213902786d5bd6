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

/** Bytes in B, KB or MB (1024 each), one decimal past bytes: "1,5 KB" in German. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  if (bytes < 1024 * 1024) return `${formatNumber(bytes / 1024, 1)} KB`;
  return `${formatNumber(bytes / (1024 * 1024), 1)} MB`;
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
