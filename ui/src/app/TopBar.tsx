import { Sparkles } from "lucide-react";
import { useLocation } from "react-router";
import { useTranslation } from "react-i18next";
import { InterfaceSelector } from "./InterfaceSelector";
import { LanguagePicker } from "./LanguagePicker";
import { findNavItem } from "../lib/nav";
import { ModeSwitch } from "./ModeSwitch";
import { ThemeToggle } from "./ThemeToggle";

export function TopBar() {
  const { t } = useTranslation("common");
  const { pathname } = useLocation();
  const item = findNavItem(pathname);
  const Icon = item.icon;
  return (
    <header className="flex min-h-16 shrink-0 items-center gap-4 px-8 py-2">
      <div className="flex size-9 shrink-0 items-center justify-center rounded-[var(--radius)] bg-surface-container">
        <Icon aria-hidden="true" className="size-[1.1rem] text-primary" />
      </div>
      <div className="min-w-0 flex-1">
        {/* A title wider than the room left by the translated controls wraps rather than losing its end. */}
        <div data-testid="topbar-title" className="text-[1.05rem] leading-snug font-semibold break-words text-text-heading">
          {item.label}
        </div>
        <div data-testid="topbar-desc" className="truncate text-xs text-muted-foreground">
          {item.desc}
        </div>
      </div>
      <div className="flex items-center gap-2.5">
        <ModeSwitch to="guided" title={t("topBar.simpleModeTitle")}>
          <Sparkles aria-hidden="true" />
          {t("topBar.simpleMode")}
        </ModeSwitch>
        <LanguagePicker />
        <InterfaceSelector />
        <ThemeToggle />
      </div>
    </header>
  );
}
