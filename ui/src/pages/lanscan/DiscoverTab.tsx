import type { ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { Cast, Printer, Radio } from "lucide-react";
import { isDesktopShell } from "../../lib/bridge";
import { lanDiscover } from "./commands";
import { Badge, Button, Card, EmptyState, ErrorNote, useRun } from "../../kit";
import type { LanDevice } from "./types";
import { useFailureText } from "../../i18n/failure";

export function DiscoverTab() {
  const { t } = useTranslation("common");
  const { result: devices, failure, busy, run } = useRun<LanDevice[]>("lanscan.discover");
  const error = useFailureText(failure);

  const ignored = devices?.at(-1)?.ignored ?? 0;

  const discover = () => {
    if (!isDesktopShell() || busy) return;
    void run(() => lanDiscover({ timeoutMs: 4000 }));
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-wrap items-center gap-4 p-5">
        <div className="min-w-0 flex-1">
          <p className="text-sm text-on-surface">{t("lanscan.mdnsSsdp.description")}</p>
          <p className="text-xs text-muted-foreground">{t("lanscan.mdnsSsdp.devicesHint")}</p>
        </div>
        <Button onClick={discover} loading={busy}>
          {!busy && <Radio aria-hidden="true" />}
          {t("lanscan.mdnsSsdp.discoverButton")}
        </Button>
      </Card>
      {error && <ErrorNote message={error} />}
      {ignored > 0 && (
        <p role="status" className="text-sm text-muted-foreground">
          {t("lanscan.mdnsSsdp.ignoredNote", { count: ignored })}
        </p>
      )}
      {devices && (
        <div className="grid gap-4 lg:grid-cols-2">
          <DeviceList
            icon={Printer}
            title={t("lanscan.mdnsSsdp.mdnsTitle")}
            empty={t("lanscan.mdnsSsdp.mdnsEmpty")}
            rows={devices.filter((d) => d.source === "mDNS")}
          />
          <DeviceList
            icon={Cast}
            title={t("lanscan.mdnsSsdp.ssdpTitle")}
            empty={t("lanscan.mdnsSsdp.ssdpEmpty")}
            rows={devices.filter((d) => d.source === "SSDP")}
          />
        </div>
      )}
      {!devices && !error && (
        <Card>
          {busy ? (
            <EmptyState icon={Radio} title={t("lanscan.mdnsSsdp.busyTitle")} />
          ) : (
            <EmptyState icon={Radio} title={t("lanscan.mdnsSsdp.idleTitle")} description={t("lanscan.mdnsSsdp.idleDescription")} />
          )}
        </Card>
      )}
    </div>
  );
}

function DeviceList({
  icon: Icon,
  title,
  empty,
  rows,
}: {
  icon: ComponentType<{ className?: string; "aria-hidden"?: boolean }>;
  title: string;
  empty: string;
  rows: LanDevice[];
}) {
  return (
    <Card className="p-5" role="region" aria-label={title}>
      <div className="mb-3 flex items-center gap-2">
        <Icon className="size-4 text-primary" aria-hidden={true} />
        <h3 className="flex-1 text-sm font-semibold text-on-surface">{title}</h3>
        <Badge variant="secondary">{rows.length}</Badge>
      </div>
      {rows.length === 0 ? (
        <p className="text-sm text-muted-foreground">{empty}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border/40">
          {rows.map((d, i) => (
            <li key={i} className="py-2">
              <p className="text-sm font-medium break-words text-on-surface">{d.name}</p>
              {d.address && <p className="font-mono text-xs break-words text-on-surface-variant">{d.address}</p>}
              {d.details && <p className="text-xs break-words text-muted-foreground">{d.details}</p>}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
