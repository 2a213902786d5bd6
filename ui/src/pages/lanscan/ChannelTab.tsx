import { useTranslation } from "react-i18next";
import { ChartColumn, WifiOff } from "lucide-react";
import { Badge, Button, Card, EmptyState, ErrorNote, Tab, TabList, TabPanel, Tabs } from "../../kit";
import { ChannelGraph } from "./ChannelGraph";
import { BAND_LABELS, planChannels, type BandPlan } from "./channelPlan";
import { ChannelTable } from "./ChannelTable";
import { LocationPermissionCard } from "./LocationPermissionCard";
import type { WifiNetwork } from "./types";
import { useWifiScan } from "./useWifiScan";

interface Analysis {
  scanned: number;
  plans: BandPlan[];
  run: number;
  /** No Wi-Fi adapter to scan with: nothing to plan from. */
  noAdapter: boolean;
}

let runs = 0;
const analyse = (rows: WifiNetwork[], noAdapter: boolean): Analysis => ({
  scanned: rows.length,
  plans: noAdapter ? [] : planChannels(rows),
  run: ++runs,
  noAdapter,
});

export function ChannelTab() {
  const { t } = useTranslation("common");
  const { result, error, busy, permission, scan } = useWifiScan(analyse, "lanscan.channels");

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-wrap items-center gap-4 p-5">
        <div className="min-w-0 flex-1">
          <p className="text-sm text-on-surface">{t("lanscan.channelPlanner.description")}</p>
          <p className="text-xs text-muted-foreground">{t("lanscan.channelPlanner.locationHint")}</p>
        </div>
        <Button onClick={() => void scan()} loading={busy}>
          {!busy && <ChartColumn aria-hidden="true" />}
          {t("lanscan.channelPlanner.analyseButton")}
        </Button>
      </Card>
      {permission && <LocationPermissionCard state={permission} />}
      {error && <ErrorNote message={error} />}
      {busy && !result && (
        <Card>
          <EmptyState icon={ChartColumn} title={t("lanscan.wifi.busyTitle")} />
        </Card>
      )}
      {result?.noAdapter && (
        <Card>
          <EmptyState
            icon={WifiOff}
            title={t("lanscan.channelPlanner.noAdapterTitle")}
            description={t("lanscan.channelPlanner.noAdapterDescription")}
          />
        </Card>
      )}
      {result && !result.noAdapter && (
        <Card className="flex flex-col gap-4 p-5">
          <div className="flex flex-wrap items-center gap-3">
            <Badge variant="info">{t("lanscan.channelPlanner.apsBadge", { count: result.scanned })}</Badge>
            <span className="text-sm text-on-surface-variant">{t("lanscan.channelPlanner.bands", { count: result.plans.length })}</span>
          </div>
          <Tabs key={result.run} defaultValue={result.plans[0].band}>
            <TabList>
              {result.plans.map((plan) => (
                <Tab key={plan.band} value={plan.band}>
                  {BAND_LABELS[plan.band]}
                  {plan.bestChannel !== null && <span className="font-mono text-[11px] text-muted-foreground">ch{plan.bestChannel}</span>}
                </Tab>
              ))}
            </TabList>
            {result.plans.map((plan) => (
              <TabPanel key={plan.band} value={plan.band} className="flex flex-col gap-5 pt-4">
                <ChannelGraph plan={plan} />
                <ChannelTable plan={plan} />
              </TabPanel>
            ))}
          </Tabs>
        </Card>
      )}
    </div>
  );
}
