import { useTranslation } from "react-i18next";
import { Search, Server, ShieldAlert } from "lucide-react";
import { isDesktopShell } from "../../lib/bridge";
import { dhcpProbe } from "./commands";
import { Button, Card, EmptyState, ErrorNote, useRun } from "../../kit";
import { formatLease } from "./helpers";
import type { DhcpOffer } from "./types";
import { useFailureText } from "../../i18n/failure";

export function DhcpTab() {
  const { t } = useTranslation("common");
  const { result: offers, failure, busy, run } = useRun<DhcpOffer[]>("lanscan.dhcp");
  const error = useFailureText(failure);

  const probe = () => {
    if (!isDesktopShell() || busy) return;
    void run(() => dhcpProbe({ timeoutMs: 4000 }));
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-wrap items-center gap-4 p-5">
        <div className="min-w-0 flex-1">
          <p className="text-sm text-on-surface">{t("lanscan.dhcp.description")}</p>
          <p className="text-xs text-muted-foreground">{t("lanscan.dhcp.rogueHint")}</p>
        </div>
        <Button onClick={probe} loading={busy}>
          {!busy && <Search aria-hidden="true" />}
          {t("lanscan.dhcp.probeButton")}
        </Button>
      </Card>
      {error && <ErrorNote message={error} />}
      {offers && offers.length > 1 && (
        <Card role="status" className="flex items-center gap-3 border-l-2 border-warning/60 bg-warning/5 p-4">
          <ShieldAlert className="size-5 shrink-0 text-warning" aria-hidden="true" />
          <p className="text-sm text-warning">{t("lanscan.dhcp.rogueWarning", { count: offers.length })}</p>
        </Card>
      )}
      {offers && offers.length === 0 && (
        <Card>
          <EmptyState icon={Server} title={t("lanscan.dhcp.noOffersTitle")} description={t("lanscan.dhcp.noOffersDescription")} />
        </Card>
      )}
      {offers?.map((o, i) => (
        <Card key={`${o.serverIp}-${i}`} className="p-5" data-testid="dhcp-offer">
          <p className="eyebrow">{t("lanscan.dhcp.serverLabel")}</p>
          <p className="font-mono text-xl font-semibold text-on-surface">{o.serverIp}</p>
          <dl className="mt-4 grid grid-cols-2 gap-x-6 gap-y-3 text-sm md:grid-cols-5">
            <Value label={t("lanscan.dhcp.offeredIp")} value={o.offeredIp} />
            <Value label={t("lanscan.dhcp.subnetMask")} value={o.subnet} />
            <Value label={t("lanscan.dhcp.router")} value={o.router} />
            <Value label={t("lanscan.dhcp.dns")} value={o.dns?.length ? o.dns.join(", ") : null} />
            <Value label={t("lanscan.dhcp.lease")} value={formatLease(o.leaseSecs)} />
          </dl>
        </Card>
      ))}
      {!offers && !error && (
        <Card>
          {busy ? (
            <EmptyState icon={Server} title={t("lanscan.dhcp.busyTitle")} />
          ) : (
            <EmptyState icon={Server} title={t("lanscan.dhcp.idleTitle")} description={t("lanscan.dhcp.idleDescription")} />
          )}
        </Card>
      )}
    </div>
  );
}

function Value({ label, value }: { label: string; value: string | null | undefined }) {
  return (
    <div className="min-w-0">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="truncate font-mono text-on-surface">{value || "—"}</dd>
    </div>
  );
}
