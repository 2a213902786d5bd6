import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { create } from "zustand";
import { isDesktopShell, setErrorTranslator } from "../lib/bridge";
import { command, ignored } from "../lib/command";
import { readStored, writeStored } from "../lib/storage";
import { translateBackendError } from "./backendErrors";
import { isLanguageCode, type LanguageCode } from "./languages";
import { expandPluralForms } from "./plural";
import { RESOURCES } from "./resources";

export const LOCALE_KEY = "vextorin-locale";

function buildResources() {
  const out: Record<string, { common: object }> = {};
  for (const [code, tree] of Object.entries(RESOURCES)) {
    out[code] = { common: expandPluralForms(tree as never, code) };
  }
  return out;
}

const setShellLanguage = command<{ language: string }, void>("shell:window:set_language", ignored);

/** The window's own texts (menu bar, close question) follow the page's language. */
function tellShell(language: string): void {
  if (isDesktopShell()) void setShellLanguage({ language }).catch(() => {});
}

/** Sets up the library once, with the stored language (an unknown code falls back to English texts). */
export function initI18n(): i18n {
  if (!i18next.isInitialized) {
    void i18next.use(initReactI18next).init({
      lng: readStored(LOCALE_KEY) ?? "en",
      fallbackLng: "en",
      ns: ["common"],
      defaultNS: "common",
      resources: buildResources(),
      interpolation: { escapeValue: false },
      initAsync: false,
      showSupportNotice: false,
    });
    setErrorTranslator((text) => translateBackendError(text, (key, values) => i18next.t(key, values)));
    i18next.on("languageChanged", tellShell);
    tellShell(i18next.language);
  }
  return i18next;
}

interface LocaleState {
  locale: LanguageCode;
  setLocale: (code: LanguageCode) => void;
}

function initialLocale(): LanguageCode {
  const v = readStored(LOCALE_KEY);
  return isLanguageCode(v) ? v : "en";
}

export const LocaleStore = create<LocaleState>((set) => ({
  locale: initialLocale(),
  setLocale: (code) => {
    writeStored(LOCALE_KEY, code);
    void i18next.changeLanguage(code);
    set({ locale: code });
  },
}));
