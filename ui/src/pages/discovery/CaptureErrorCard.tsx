import { useState } from "react";
import { ShieldAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { isDesktopShell } from "../../lib/bridge";
import { fixBpfPermissions } from "../../features/discovery/commands";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { Button, Card } from "../../kit";
import { DiscoveryStore, type CaptureError } from "../../features/discovery/store";

// The fix grants the capture capability through a password prompt: offered
// where such a prompt exists (macOS, and Linux through pkexec).
function canOfferFix(): boolean {
  const ua = navigator.userAgent;
  return /mac|linux/i.test(ua) && !/android/i.test(ua);
}

export function CaptureErrorCard({ error }: { error: CaptureError }) {
  const { t } = useTranslation("common");
  const [granting, setGranting] = useState(false);
  const [fixError, setFixError] = useState<unknown>(null);

  const grant = async () => {
    setFixError(null);
    setGranting(true);
    try {
      if (isDesktopShell()) {
        await fixBpfPermissions();
        await DiscoveryStore.getState().start(InterfaceStore.getState().selected);
      }
    } catch (e) {
      setFixError(e ?? String(e));
    } finally {
      setGranting(false);
    }
  };

  return (
    <Card role="alert" className="flex flex-col gap-2 border-l-2 border-destructive/60 bg-destructive/5 p-4">
      <div className="flex items-center gap-2 font-semibold text-destructive">
        <ShieldAlert className="size-4" aria-hidden="true" />
        {t("discovery.error.title")}
      </div>
      <p className="text-sm break-words">{failureText(error.message, t)}</p>
      {error.needsPrivilege && (
        <>
          <p className="text-sm text-on-surface-variant">{t("discovery.error.privilegeMessage")}</p>
          {canOfferFix() && (
            <div className="flex flex-col items-start gap-1">
              <Button size="sm" loading={granting} onClick={grant}>
                {granting ? t("discovery.error.grantingAccess") : t("discovery.error.grantAccess")}
              </Button>
              {fixError !== null && <p className="text-xs text-destructive">{failureText(fixError, t)}</p>}
            </div>
          )}
        </>
      )}
    </Card>
  );
}
