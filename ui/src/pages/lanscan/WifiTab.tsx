import { useTranslation } from "react-i18next";
import { Lock, LockOpen, Wifi, WifiOff } from "lucide-react";
import { Badge, Button, Card, EmptyState, ErrorNote, TableCard, classNames } from "../../kit";
import { isOpenSecurity, signalBars, sortBySignal } from "./helpers";
import { LocationPermissionCard } from "./LocationPermissionCard";
import type { WifiNetwork } from "./types";
import { useOuiVersion, vendorOf } from "./useVendor";
import { useWifiScan } from "./useWifiScan";

interface Scanned {
  rows: WifiNetwork[];
  noAdapter: boolean;
}
const scanned = (rows: WifiNetwork[], noAdapter: boolean): Scanned => ({ rows: sortBySignal(rows), noAdapter });

export function WifiTab() {
  const { t } = useTranslation("common");
  useOuiVersion();
  const { result, error, busy, permission, scan } = useWifiScan(scanned, "lanscan.wifi");
  const rows = result?.rows ?? null;

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-wrap items-center gap-4 p-5">
        <div className="min-w-0 flex-1">
          <p className="text-sm text-on-surface">{t("lanscan.wifi.description")}</p>
          <p className="text-xs text-muted-foreground">{t("lanscan.wifi.locationHint")}</p>
        </div>
        <Button onClick={() => void scan()} loading={busy}>
          {!busy && <Wifi aria-hidden="true" />}
          {t("lanscan.wifi.scanButton")}
        </Button>
      </Card>
      {permission && <LocationPermissionCard state={permission} />}
      {error && <ErrorNote message={error} />}
      {result?.noAdapter && (
        <Card>
          <EmptyState
            icon={WifiOff}
            title={t("lanscan.channelPlanner.noAdapterTitle")}
            description={t("lanscan.wifi.noAdapterDescription")}
          />
        </Card>
      )}
      {rows && rows.length === 0 && !result?.noAdapter && (
        <Card>
          <EmptyState icon={Wifi} title={t("lanscan.wifi.noApsTitle")} description={t("lanscan.wifi.noApsDescription")} />
        </Card>
      )}
      {rows && rows.length > 0 && <WifiTable rows={rows} />}
      {!rows && !error && (
        <Card>
          {busy ? (
            <EmptyState icon={Wifi} title={t("lanscan.wifi.busyTitle")} />
          ) : (
            <EmptyState icon={Wifi} title={t("lanscan.wifi.idleTitle")} description={t("lanscan.wifi.idleDescription")} />
          )}
        </Card>
      )}
    </div>
  );
}

function WifiTable({ rows }: { rows: WifiNetwork[] }) {
  const { t } = useTranslation("common");
  return (
    <TableCard
      summary={<Badge variant="info">{t("lanscan.wifi.apsCount", { count: rows.length })}</Badge>}
      columns={[
        t("lanscan.wifi.tableSSID"),
        t("lanscan.wifi.tableBssid"),
        t("lanscan.wifi.tableChannel"),
        t("lanscan.wifi.tableSignal"),
        t("lanscan.wifi.tableSecurity"),
      ]}
    >
      {rows.map((r, i) => {
        const vendor = vendorOf(r.bssid);
        const open = isOpenSecurity(r.security);
        return (
          <tr key={`${r.bssid ?? ""}-${i}`} className="border-b border-border/40 last:border-0">
            <td className="px-5 py-2 font-medium">
              {r.ssid ? r.ssid : <span className="text-muted-foreground italic">{t("lanscan.wifi.hiddenSsid")}</span>}
            </td>
            <td className="px-3 py-2">
              <div className="font-mono">{r.bssid || "—"}</div>
              {vendor && <div className="text-xs text-muted-foreground">{vendor}</div>}
            </td>
            <td className="px-3 py-2">
              <div className="font-mono">{r.channel || "—"}</div>
              {r.band && <div className="text-xs text-muted-foreground">{r.band}</div>}
            </td>
            <td className="px-3 py-2">
              {typeof r.signal === "number" ? (
                <span className="flex items-center gap-2">
                  <SignalBars signal={r.signal} />
                  <span className="font-mono">{r.signal} dBm</span>
                </span>
              ) : (
                "—"
              )}
            </td>
            <td className="px-5 py-2">
              <Badge variant={open ? "warning" : "secondary"} data-open={open}>
                {open ? <LockOpen className="size-3" aria-hidden="true" /> : <Lock className="size-3" aria-hidden="true" />}
                {r.security || "—"}
              </Badge>
            </td>
          </tr>
        );
      })}
    </TableCard>
  );
}

function SignalBars({ signal }: { signal: number }) {
  const { t } = useTranslation("common");
  const bars = signalBars(signal);
  return (
    <span role="img" aria-label={t("lanscan.wifi.signalBarsLabel", { bars })} className="flex items-end gap-0.5">
      {[1, 2, 3, 4].map((i) => (
        <span
          key={i}
          data-filled={i <= bars}
          style={{ height: `${i * 3 + 3}px` }}
          className={classNames("w-1 rounded-sm", i <= bars ? "bg-primary" : "bg-muted")}
        />
      ))}
    </span>
  );
}
