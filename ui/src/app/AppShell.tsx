import { Suspense, useState } from "react";
import { ShieldAlert } from "lucide-react";
import { Outlet, useLocation } from "react-router";
import { useTranslation } from "react-i18next";
import { errorText } from "../lib/bridge";
import { PageErrorBoundary } from "./PageErrorBoundary";
import { PageFallback } from "./PageFallback";
import { Sidebar } from "./Sidebar";
import { InterfaceStore } from "../lib/stores/interfaces";
import { TopBar } from "./TopBar";

const DRIVER_DOWNLOAD_URL = "https://npcap.com/#download";

function CaptureDriverBanner() {
  const { t } = useTranslation("common");
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const install = async () => {
    setError(null);
    setInstalling(true);
    try {
      await InterfaceStore.getState().installNpcap();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setInstalling(false);
    }
  };
  return (
    <div
      role="alert"
      className="mx-6 mt-4 flex items-start gap-3 rounded-[var(--radius)] border-l-4 border-warning bg-warning-container p-3 text-xs"
    >
      <ShieldAlert aria-hidden="true" className="size-4 shrink-0 text-warning" />
      <div className="min-w-0 flex-1">
        <div className="font-semibold text-on-surface">{t("appShell.npcapTitle")}</div>
        <div className="text-on-surface-variant">{t("appShell.npcapBody")}</div>
      </div>
      <div className="flex shrink-0 flex-col items-end gap-1">
        <button
          type="button"
          disabled={installing}
          onClick={install}
          className="font-medium text-primary hover:underline disabled:opacity-50"
        >
          {installing ? t("appShell.npcapInstalling") : t("appShell.npcapInstall")}
        </button>
        <a href={DRIVER_DOWNLOAD_URL} target="_blank" rel="noopener noreferrer" className="text-muted-foreground hover:underline">
          {t("appShell.npcapManualDownload")}
        </a>
        {error && <span className="text-destructive">{error}</span>}
      </div>
    </div>
  );
}

export function AppShell() {
  const npcapAvailable = InterfaceStore((s) => s.npcapAvailable);
  const { pathname } = useLocation();
  return (
    <div className="flex h-full w-full">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar />
        {!npcapAvailable && <CaptureDriverBanner />}
        <main data-main-area className="relative min-h-0 flex-1 overflow-hidden">
          <div
            aria-hidden="true"
            className="no-print pointer-events-none absolute inset-x-0 top-0 h-72 bg-[radial-gradient(ellipse_at_top,hsl(var(--primary)/0.1),transparent_70%)]"
          />
          <div className="relative h-full">
            {/* keyed by route so a failed page does not stay failed after navigating away */}
            <PageErrorBoundary key={pathname}>
              <Suspense fallback={<PageFallback />}>
                <Outlet />
              </Suspense>
            </PageErrorBoundary>
          </div>
        </main>
      </div>
    </div>
  );
}
