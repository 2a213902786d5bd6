export const LANGUAGES = [
  { code: "en", native: "English" },
  { code: "fr", native: "Français" },
  { code: "de", native: "Deutsch" },
  { code: "it", native: "Italiano" },
  { code: "es", native: "Español" },
  { code: "hi", native: "हिन्दी" },
  { code: "zh", native: "中文" },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]["code"];

export function isLanguageCode(v: unknown): v is LanguageCode {
  return LANGUAGES.some((l) => l.code === v);
}
