import { Globe } from "lucide-react";
import { useTranslation } from "react-i18next";
import { LocaleStore } from "../i18n";
import { LANGUAGES, isLanguageCode } from "../i18n/languages";

export function LanguagePicker() {
  const { t } = useTranslation("common");
  const locale = LocaleStore((s) => s.locale);
  const setLocale = LocaleStore((s) => s.setLocale);
  return (
    <div className="relative">
      <Globe aria-hidden="true" className="pointer-events-none absolute top-1/2 left-2.5 size-3.5 -translate-y-1/2 text-muted-foreground" />
      <select
        value={locale}
        title={t("languagePicker.title")}
        aria-label={t("languagePicker.ariaLabel")}
        onChange={(e) => {
          if (isLanguageCode(e.target.value)) setLocale(e.target.value);
        }}
        className="h-8 appearance-none rounded-[var(--radius)] bg-surface-container pr-3 pl-7 text-xs font-medium text-on-surface outline-none hover:bg-surface-container-high focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background"
      >
        {LANGUAGES.map((l) => (
          <option key={l.code} value={l.code}>
            {l.native}
          </option>
        ))}
      </select>
    </div>
  );
}
