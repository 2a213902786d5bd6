import { Send, Settings, SlidersVertical } from "lucide-react";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { RemoteCheckStore } from "../features/remote/store";
import { Button } from "../kit";
import { HealthPage } from "../pages/health/HealthPage";
import { AppLogo } from "./AppLogo";
import { LanguagePicker } from "./LanguagePicker";
import { SETTINGS_ITEM } from "../lib/nav";
import { PageErrorBoundary } from "./PageErrorBoundary";
import { ModeStore } from "../lib/stores/mode";
import { ModeSwitch } from "./ModeSwitch";
import { ThemeToggle } from "./ThemeToggle";

export function GuidedShell() {
  const { t } = useTranslation("common");
  const navigate = useNavigate();
  const setMode = ModeStore((s) => s.setMode);
  return (
    <div className="flex h-full w-full flex-col">
      <header className="flex h-16 shrink-0 items-center justify-between px-6">
        <div className="flex items-center gap-3">
          <AppLogo />
          <div>
            <div className="text-[0.95rem] font-bold text-text-heading">{t("guidedShell.appName")}</div>
            <div className="text-[0.6875rem] text-muted-foreground">{t("guidedShell.appTagline")}</div>
          </div>
        </div>
        <div className="flex items-center gap-2">
          <LanguagePicker />
          <ThemeToggle />
          <ModeSwitch to="pro" title={t("guidedShell.advancedModeTitle")}>
            <SlidersVertical aria-hidden="true" />
            {t("guidedShell.advancedMode")}
          </ModeSwitch>
          <Button variant="secondary" size="sm" onClick={() => RemoteCheckStore.getState().openWorkerPanel()}>
            <Send aria-hidden="true" />
            {t("guidedShell.runCheckForIT")}
          </Button>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Settings"
            title={`${SETTINGS_ITEM.label} \u2014 ${SETTINGS_ITEM.desc}`}
            onClick={() => {
              navigate("/settings");
              setMode("pro");
            }}
          >
            <Settings aria-hidden="true" />
          </Button>
        </div>
      </header>
      <main className="min-h-0 flex-1" data-main-area>
        <PageErrorBoundary>
          <HealthPage />
        </PageErrorBoundary>
      </main>
    </div>
  );
}
