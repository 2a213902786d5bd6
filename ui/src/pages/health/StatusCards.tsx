import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, Card, classNames } from "../../kit";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { DiscoveryStore } from "../../features/discovery/store";
import { useOpenTool, useTracePath } from "./nav";
import { isWireless, latencyGrade, type HealthReport } from "../../features/health/report";

const gradeColour = { good: "text-success", warn: "text-warning", bad: "text-destructive" } as const;

function StatusCard({ label, value, extra, tone }: { label: string; value: ReactNode; extra?: ReactNode; tone?: string }) {
  return (
    <Card className="flex min-w-0 flex-col gap-1 p-4" aria-label={label} role="group">
      <span className="eyebrow truncate">{label}</span>
      <span className={classNames("truncate text-lg font-semibold", tone)}>{value}</span>
      {extra}
    </Card>
  );
}

export function StatusCards({ report }: { report: HealthReport }) {
  const { t } = useTranslation();
  const trace = useTracePath();
  const open = useOpenTool();
  const grade = latencyGrade(report);
  const wireless = isWireless(report);
  const small = "text-xs text-on-surface-variant truncate";
  const findPort = () => {
    if (!wireless) DiscoveryStore.getState().armAutostart(InterfaceStore.getState().selected);
    open("/discovery");
  };
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-5">
      <StatusCard
        label={t("health.cards.connectivity")}
        value={t(report.online ? "health.cards.online" : "health.cards.offline")}
        tone={report.online ? "text-success" : "text-destructive"}
        extra={
          <>
            {report.publicAnchorFamily === "ipv6" && <span className={small}>{t("health.cards.viaIpv6")}</span>}
            {!report.online && (
              <Button size="sm" variant="ghost" className="self-start print:hidden" onClick={() => trace(report.gateway)}>
                {t("health.actions.tracePath")}
              </Button>
            )}
          </>
        }
      />
      <StatusCard
        label={t("health.cards.latency")}
        value={report.latencyMs != null ? `${Math.round(report.latencyMs)} ms` : "—"}
        tone={gradeColour[grade]}
        extra={
          grade !== "good" && (
            <Button size="sm" variant="ghost" className="self-start print:hidden" onClick={() => trace(report.publicAnchor)}>
              {t("health.actions.tracePath")}
            </Button>
          )
        }
      />
      <StatusCard
        label={t("health.cards.dns")}
        value={
          report.dnsOk
            ? report.dnsMs != null
              ? t("health.cards.dnsOkMs", { ms: Math.round(report.dnsMs) })
              : t("health.cards.dnsOk")
            : t("health.cards.dnsFailing")
        }
        tone={report.dnsOk ? "text-success" : "text-destructive"}
      />
      <StatusCard
        label={
          report.gatewayLatencyMs != null
            ? t("health.cards.gatewayMs", { ms: Math.round(report.gatewayLatencyMs) })
            : t("health.cards.gateway")
        }
        value={report.gateway || "—"}
        extra={
          <>
            {report.gatewayMac && <span className={small}>{t("health.cards.mac", { mac: report.gatewayMac })}</span>}
            <Button
              size="sm"
              variant="ghost"
              className="self-start print:hidden"
              title={t(wireless ? "health.cards.switchHintWireless" : "health.cards.switchHintWired")}
              onClick={findPort}
            >
              {t(wireless ? "health.actions.openSwitchDiscovery" : "health.actions.findSwitchPort")}
            </Button>
          </>
        }
      />
      <StatusCard
        label={report.interface ? t("health.cards.interface", { name: report.interface }) : t("health.cards.localNetwork")}
        value={report.localIp || "—"}
        extra={report.mac && <span className={small}>{t("health.cards.mac", { mac: report.mac })}</span>}
      />
    </div>
  );
}
