import { useTranslation } from "react-i18next";
import { TriangleAlert } from "lucide-react";
import { isDesktopShell } from "../../lib/bridge";
import { openPrivacySettings } from "./commands";
import { Button, Card } from "../../kit";
import { currentOs } from "./helpers";
import type { PermissionState } from "./useWifiScan";

export function LocationPermissionCard({ state }: { state: Exclude<PermissionState, null> }) {
  const { t } = useTranslation("common");
  const os = currentOs();
  const hasButton = os === "mac" || os === "windows";
  const openSettings = () => {
    if (!isDesktopShell()) return;
    openPrivacySettings().catch(() => {});
  };
  return (
    <Card role="status" className="flex gap-4 border-l-2 border-warning/60 bg-warning/5 p-5" data-testid="location-permission">
      <TriangleAlert className="mt-0.5 size-5 shrink-0 text-warning" aria-hidden="true" />
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <h3 className="text-sm font-semibold text-on-surface">{t(`locationPermission.${os}.title`)}</h3>
        {state === "pending" ? (
          <p className="text-sm text-on-surface-variant">{t("locationPermission.pendingMessage")}</p>
        ) : (
          <>
            <p className="text-sm text-on-surface-variant">{t(`locationPermission.${os}.body`)}</p>
            {hasButton && (
              <Button variant="outline" size="sm" className="self-start" onClick={openSettings}>
                {t(`locationPermission.${os}.button`)}
              </Button>
            )}
          </>
        )}
        <p className="text-xs text-muted-foreground">{t(`locationPermission.${os}.note`)}</p>
      </div>
    </Card>
  );
}
