import en from "./locales/en";
import fr from "./locales/fr";
import de from "./locales/de";
import it from "./locales/it";
import es from "./locales/es";
import hi from "./locales/hi";
import zh from "./locales/zh";
import type { LanguageCode } from "./languages";

export const RESOURCES: Record<LanguageCode, typeof en> = { en, fr, de, it, es, hi, zh };
