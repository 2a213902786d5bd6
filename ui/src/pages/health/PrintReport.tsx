import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { APP_VERSION } from "../../lib/version";
import { SpeedTestStore } from "../../lib/speed/store";
import { compareToBaseline } from "../../features/health/baseline";
import { msText, PRODUCT_DOMAIN, rateText, reportStamp } from "../../features/health/markdown";
import { hasRate, rateSpeed } from "../../features/health/speedRating";
import { deriveFindings, HealthStore, isHealthy } from "../../features/health/store";

/** The layout that "Save as PDF" prints; hidden on screen. */
export function PrintReport() {
  const { t } = useTranslation();
  const report = HealthStore((s) => s.report);
  const baseline = HealthStore((s) => s.baseline);
  const speed = SpeedTestStore();
  if (!report) return null;
  const stamp = reportStamp(new Date());
  const healthy = isHealthy(report);
  const findings = deriveFindings(report);
  const rows: Array<[string, string]> = [
    [t("health.print.connectivity"), t(report.online ? "health.cards.online" : "health.cards.offline")],
    [t("health.print.latency"), msText(report.latencyMs)],
    ["DNS", report.dnsOk ? (report.dnsMs != null ? `OK · ${msText(report.dnsMs)}` : "OK") : t("health.cards.dnsFailing")],
    [
      t("health.print.gateway"),
      `${report.gateway || "—"}${report.gatewayLatencyMs != null ? ` · ${msText(report.gatewayLatencyMs)}` : ""}`,
    ],
    [t("health.print.interface"), report.interface || "—"],
    [t("health.print.pmtu"), report.pmtu != null ? `${report.pmtu} B` : t("health.telemetry.notMeasured")],
    [t("health.print.linkSpeed"), report.linkSpeed || "—"],
    [t("health.print.duplex"), report.linkDuplex || "—"],
    [t("health.print.errors"), t("health.print.errorsValue", { in: report.inputErrors ?? 0, out: report.outputErrors ?? 0 })],
    ["HTTP TTFB", msText(report.httpTtfbMs)],
  ];
  if (hasRate(speed.result) && speed.result) {
    rows.push([t("health.speed.download"), rateText(speed.result.downMbps)], [t("health.speed.upload"), rateText(speed.result.upMbps)]);
    if (speed.result.latencyMs != null) rows.push([t("health.print.speedLatency"), msText(speed.result.latencyMs)]);
    const rating = rateSpeed(speed.result.downMbps, speed.result.upMbps);
    if (rating) rows.push([t("health.print.speedRating"), rating.label]);
    if (speed.result.server) rows.push([t("health.print.speedServer"), speed.result.server]);
  } else if (speed.phase === "discovering" || speed.phase === "download" || speed.phase === "upload") {
    rows.push([t("health.print.speedTest"), t("health.print.inProgress")]);
  } else if (speed.error) {
    rows.push([t("health.print.speedTest"), t("health.print.speedFailed", { error: failureText(speed.error, t) })]);
  }
  const changes = baseline ? compareToBaseline(baseline.report, report).filter((d) => d.changed) : [];
  const summary = changes.length === 0 ? t("health.baseline.matches") : t("health.baseline.changes", { count: changes.length });
  return (
    <div className="hidden text-black print:block" aria-hidden="true" data-print-report>
      <header className="mb-4 border-b pb-2">
        <div className="text-xl font-bold">Vextorin</div>
        <div className="text-xs">{t("health.print.tagline", { version: APP_VERSION })}</div>
        <h1 className="mt-2 text-lg font-semibold">{t("health.print.title")}</h1>
        <div className="text-xs">{stamp}</div>
      </header>
      <div className="mb-4 grid grid-cols-4 gap-2 text-sm">
        {(
          [
            [t("health.print.interface"), report.interface || "—"],
            [t("health.print.localIp"), report.localIp || "—"],
            [t("health.print.gateway"), report.gateway || "—"],
            [t("health.print.connectivity"), t(report.online ? "health.cards.online" : "health.cards.offline")],
          ] as const
        ).map(([k, v]) => (
          <div key={k}>
            <div className="text-xs uppercase">{k}</div>
            <div className="font-semibold">{v}</div>
          </div>
        ))}
      </div>
      <h2 className="font-semibold">{t("health.print.verdict")}</h2>
      <p className="mb-2 text-sm">{healthy ? t("health.print.healthy") : t("health.print.issues", { count: findings.length })}</p>
      {!healthy && (
        <ul className="mb-4 list-disc pl-5 text-sm">
          {findings.map((f) => (
            <li key={f.key}>{t(`health.findings.${f.key}`)}</li>
          ))}
        </ul>
      )}
      <h2 className="font-semibold">{t("health.print.metrics")}</h2>
      <table className="mb-4 w-full text-sm">
        <tbody>
          {rows.map(([k, v]) => (
            <tr key={k}>
              <td className="pr-4">{k}</td>
              <td>{v}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {baseline && (
        <>
          <h2 className="font-semibold">{t("health.print.comparison")}</h2>
          <p className="text-xs">
            {t("health.baseline.captured", { stamp: reportStamp(new Date(baseline.capturedAt)) })} · {summary}
          </p>
          {changes.length === 0 ? (
            <p className="text-sm">{t("health.print.noChanges")}</p>
          ) : (
            <table className="w-full text-sm">
              <thead>
                <tr>
                  <th className="text-left">{t("health.print.field")}</th>
                  <th className="text-left">{t("health.print.baseline")}</th>
                  <th className="text-left">{t("health.print.now")}</th>
                  <th className="text-left">{t("health.print.change")}</th>
                </tr>
              </thead>
              <tbody>
                {changes.map((d) => (
                  <tr key={d.key}>
                    <td>{t(`health.fields.${d.key}`)}</td>
                    <td>{d.before}</td>
                    <td>{d.after}</td>
                    <td>{t(`health.baseline.${d.direction}`)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </>
      )}
      <footer className="mt-6 border-t pt-2 text-xs">{t("health.print.footer", { domain: PRODUCT_DOMAIN, stamp })}</footer>
    </div>
  );
}
