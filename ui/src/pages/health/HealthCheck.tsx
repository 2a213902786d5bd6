import { failureText } from "../../i18n/failure";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download } from "lucide-react";
import { Button } from "../../kit";
import { findNavItem } from "../../lib/nav";
import { BeamDialog } from "../../features/beam/BeamDialog";
import { SpeedTestStore, type SpeedResult } from "../../lib/speed/store";
import { ActionRow, type Message } from "./ActionRow";
import { AutoRecheck } from "./AutoRecheck";
import { BaselinePanel } from "./BaselinePanel";
import { useOpenTool } from "./nav";
import { PrintReport } from "./PrintReport";
import { RemediationDialog } from "./remediation/RemediationDialog";
import type { FindingKey, HealthReport } from "../../features/health/report";
import { ScanHero } from "./ScanHero";
import { SpeedPanel } from "./SpeedPanel";
import { StatusCards } from "./StatusCards";
import { HealthStore } from "../../features/health/store";
import { Telemetry } from "./Telemetry";
import { Verdict } from "./Verdict";

const TOOL_LINKS = ["/path", "/speed", "/discovery", "/tools", "/terminal"];

/** The page's scan: a running speed test gives way, and an online result starts a new one. */
export async function scanFromPage(): Promise<void> {
  SpeedTestStore.getState().cancel();
  await HealthStore.getState().run();
  if (HealthStore.getState().report?.online) SpeedTestStore.getState().run();
}

/** Shows what another machine beamed over. */
export function importBeamed(data: unknown): void {
  const o = (data && typeof data === "object" ? data : {}) as { report?: HealthReport | null; speedResult?: SpeedResult | null };
  HealthStore.getState().showReceived(o.report && typeof o.report === "object" ? o.report : null);
  if (o.speedResult && typeof o.speedResult === "object") {
    SpeedTestStore.setState({ phase: "done", result: o.speedResult, error: null });
  }
}

export function HealthCheck() {
  const { t } = useTranslation();
  const open = useOpenTool();
  const phase = HealthStore((s) => s.phase);
  const report = HealthStore((s) => s.report);
  const baseline = HealthStore((s) => s.baseline);
  const [beam, setBeam] = useState<"share" | "receive" | null>(null);
  const [fixFor, setFixFor] = useState<FindingKey | null>(null);
  const [message, setMessage] = useState<Message>(null);

  useEffect(() => () => HealthStore.getState().stopAuto(), []);

  const scan = () => {
    setMessage(null);
    void scanFromPage();
  };
  const payload = beam ? JSON.stringify({ report: HealthStore.getState().report, speedResult: SpeedTestStore.getState().result }) : "";

  return (
    <div className="flex flex-col gap-6">
      <div className="print:hidden">
        <ScanHero onScan={scan} />
        {phase === "idle" && (
          <div className="flex justify-center">
            <Button variant="ghost" size="sm" onClick={() => setBeam("receive")}>
              <Download aria-hidden="true" />
              {t("health.actions.receiveBeam")}
            </Button>
          </div>
        )}
      </div>
      {phase === "done" && (
        <div className="flex flex-col gap-6 print:hidden">
          <Verdict onFix={setFixFor} />
          {report && baseline && <BaselinePanel baseline={baseline} report={report} />}
          {report && <StatusCards report={report} />}
          {report && <Telemetry report={report} />}
          {report?.online && <SpeedPanel />}
          <ActionRow onScan={scan} onBeam={() => setBeam("share")} onMessage={setMessage} />
          <AutoRecheck />
          {message && (
            <p role="status" className="text-sm [overflow-wrap:anywhere] text-on-surface-variant">
              {typeof message === "string"
                ? t(`health.messages.${message}`)
                : t("health.messages.saveFailed", { reason: failureText(message.saveFailed, t) })}
            </p>
          )}
          <nav aria-label={t("health.toolsLabel")} className="flex flex-wrap gap-2">
            {TOOL_LINKS.map((to) => (
              <Button key={to} variant="ghost" size="sm" onClick={() => open(to)}>
                {findNavItem(to).label}
              </Button>
            ))}
          </nav>
        </div>
      )}
      <PrintReport />
      {fixFor && <RemediationDialog finding={fixFor} onClose={() => setFixFor(null)} />}
      {beam && (
        <BeamDialog
          type="diagnostics"
          initialTab={beam}
          payload={payload}
          onClose={() => setBeam(null)}
          onImport={(data) => {
            importBeamed(data);
            setBeam(null);
          }}
        />
      )}
    </div>
  );
}
