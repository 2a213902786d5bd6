import type { TFunction } from "i18next";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Card } from "../../kit";
import type { HealthReport } from "../../features/health/report";
import { formatNumber } from "../../lib/format";

function Row({ label, value, title }: { label: string; value: ReactNode; title?: string }) {
  return (
    <div className="flex justify-between gap-3 text-sm" title={title}>
      <dt className="text-on-surface-variant">{label}</dt>
      <dd className="truncate font-medium">{value}</dd>
    </div>
  );
}

function Panel({ title, badge, children }: { title: string; badge: string; children: ReactNode }) {
  return (
    <Card className="flex flex-col gap-3 p-4" role="group" aria-label={title}>
      <div className="flex items-center gap-2">
        <h3 className="flex-1 text-sm font-semibold">{title}</h3>
        <Badge variant="secondary">{badge}</Badge>
      </div>
      {children}
    </Card>
  );
}

const ms1 = (v: number | null) => (v == null ? "—" : `${formatNumber(v, 1)} ms`);

export function signalText(r: HealthReport, t: TFunction): { label: "signal" | "signalNoise"; text: string } {
  if (r.wifiRssiEstimated || r.wifiSignalPct != null) {
    const text =
      r.wifiSignalPct != null
        ? `${r.wifiSignalPct}%`
        : r.wifiRssi != null
          ? t("health.telemetry.rssiEstimated", { value: r.wifiRssi })
          : "—";
    return { label: "signal", text };
  }
  const base = r.wifiRssi != null ? `${r.wifiRssi} dBm` : "—";
  if (r.wifiNoise != null) return { label: "signalNoise", text: `${base} / ${r.wifiNoise} dBm` };
  return { label: "signal", text: base };
}

export function Telemetry({ report: r }: { report: HealthReport }) {
  const { t } = useTranslation();
  const sig = signalText(r, t);
  const mtuText = r.pmtu == null ? "health.telemetry.mtuUnknown" : r.pmtu < 1500 ? "health.telemetry.mtuLow" : "health.telemetry.mtuFull";
  return (
    <section className="flex flex-col gap-3">
      <h2 className="text-base font-semibold text-text-heading">{t("health.telemetry.title")}</h2>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3">
        {r.wifiSsid ? (
          <Panel title={t("health.telemetry.wifi")} badge={r.wifiPhy || "802.11"}>
            <dl className="flex flex-col gap-1.5">
              <Row label={t("health.telemetry.ssid")} value={r.wifiSsid} />
              <Row label={t(`health.telemetry.${sig.label}`)} value={sig.text} />
              <Row label={t("health.telemetry.channel")} value={r.wifiChannel || "—"} />
              <Row label={t("health.telemetry.txRate")} value={r.wifiRate != null ? `${r.wifiRate} Mbps` : "—"} />
            </dl>
          </Panel>
        ) : (
          <Card className="flex items-center p-4 text-sm text-on-surface-variant">{t("health.telemetry.noWifi")}</Card>
        )}
        <Panel title={t("health.telemetry.negotiation")} badge={r.interface ? r.linkStatus || t("health.telemetry.linkActive") : "—"}>
          <dl className="flex flex-col gap-1.5">
            <Row label={t("health.telemetry.interface")} value={r.interface || t("health.telemetry.noInterface")} />
            <Row label={t("health.telemetry.mediaSpeed")} value={r.interface ? r.linkSpeed || t("health.telemetry.linkAuto") : "—"} />
            <Row label={t("health.telemetry.duplex")} value={r.interface ? r.linkDuplex || "Full" : "—"} />
          </dl>
        </Panel>
        <Panel title={t("health.telemetry.drops")} badge={t("health.telemetry.errsBadge", { n: r.inputErrors ?? 0 })}>
          <dl className="flex flex-col gap-1.5">
            <Row label={t("health.telemetry.inputErrors")} value={r.inputErrors ?? 0} />
            <Row label={t("health.telemetry.outputErrors")} value={r.outputErrors ?? 0} />
            <Row label={t("health.telemetry.collisions")} value={r.collisions ?? 0} />
          </dl>
        </Panel>
        <Panel title={t("health.telemetry.pmtu")} badge={t("health.telemetry.dfSet")}>
          <dl className="flex flex-col gap-1.5">
            <Row
              label={t("health.telemetry.pmtuTo", { target: r.publicAnchor || t("health.telemetry.internet") })}
              value={r.pmtu != null ? `${r.pmtu} B` : t("health.telemetry.notMeasured")}
            />
          </dl>
          <p className="text-xs text-on-surface-variant">{t(mtuText)}</p>
        </Panel>
        <Panel title={t("health.telemetry.http")} badge="HTTP/1.1">
          <dl className="flex flex-col gap-1.5">
            <Row label={t("health.telemetry.dnsCached")} value={ms1(r.httpDnsMs)} title={t("health.telemetry.dnsCachedHint")} />
            <Row label={t("health.telemetry.tcpConnect")} value={ms1(r.httpConnectMs)} />
            <Row label={t("health.telemetry.tlsHandshake")} value={ms1(r.httpTlsMs)} />
            <Row label={t("health.telemetry.ttfb")} value={r.httpTtfbMs == null ? "—" : `${Math.round(r.httpTtfbMs)} ms`} />
          </dl>
        </Panel>
      </div>
    </section>
  );
}
