import { useTranslation } from "react-i18next";
import { CircleCheck, TriangleAlert, Wrench } from "lucide-react";
import { Badge, Button, Card } from "../../kit";
import { SpeedTestStore } from "../../lib/speed/store";
import { useOpenTool, useTracePath } from "./nav";
import { catalogueFor, hasApplicableFix } from "../../features/health/remediation/catalogue";
import { adviceKey, gatewayAnswers, type FindingKey, type HealthFinding, type Severity } from "../../features/health/report";
import { deriveFindings, HealthStore, isHealthy } from "../../features/health/store";

export const severityVariant: Record<Severity, "destructive" | "warning" | "info"> = {
  critical: "destructive",
  warning: "warning",
  info: "info",
};

function FindingAction({ k }: { k: FindingKey }) {
  const { t } = useTranslation();
  const open = useOpenTool();
  const trace = useTracePath();
  const report = HealthStore((s) => s.report);
  const gateway = report?.gateway ?? null;
  if (k === "offline") {
    // With the gateway answering, the trace that helps is the one that goes past it.
    if (gatewayAnswers(report))
      return (
        <Button size="sm" variant="outline" onClick={() => trace(report?.publicAnchor)}>
          {t("health.actions.tracePath")}
        </Button>
      );
    return (
      <Button size="sm" variant="outline" onClick={() => (gateway ? trace(gateway) : open("/path"))}>
        {t("health.actions.traceGateway")}
      </Button>
    );
  }
  if (k === "high-latency") {
    return (
      <Button size="sm" variant="outline" onClick={() => open("/speed")}>
        {t("health.actions.runSpeedTest")}
      </Button>
    );
  }
  if (k === "dns-fail") {
    return (
      <Button size="sm" variant="outline" onClick={() => open("/terminal")}>
        {t("health.actions.openTerminal")}
      </Button>
    );
  }
  return null;
}

function FindingList({ findings, onFix }: { findings: HealthFinding[]; onFix: (k: FindingKey) => void }) {
  const { t } = useTranslation();
  const report = HealthStore((s) => s.report);
  const error = HealthStore((s) => s.error);
  const speed = SpeedTestStore((s) => s.result);
  const catalogue = catalogueFor(report, error, speed);
  if (findings.length === 0) return null;
  return (
    <ul className="flex flex-col gap-3">
      {findings.map((f) => (
        <li key={f.key} className="rounded-xl bg-surface-container-low p-4">
          <div className="flex flex-wrap items-center gap-2">
            <Badge variant={severityVariant[f.severity]}>{t(`health.severity.${f.severity}`)}</Badge>
            <span className="flex-1 font-medium">{t(`health.findings.${f.key}`)}</span>
            {hasApplicableFix(catalogue.find((c) => c.finding.key === f.key)) && (
              <Button size="sm" onClick={() => onFix(f.key)}>
                <Wrench aria-hidden="true" />
                {t("health.actions.fixThis")}
              </Button>
            )}
            <FindingAction k={f.key} />
          </div>
          <p className="mt-2 text-sm text-on-surface-variant">{t(adviceKey(f.key, report))}</p>
        </li>
      ))}
    </ul>
  );
}

export function Verdict({ onFix }: { onFix: (k: FindingKey) => void }) {
  const { t } = useTranslation();
  const report = HealthStore((s) => s.report);
  const error = HealthStore((s) => s.error);
  const findings = report && !error ? deriveFindings(report) : [];
  if (!error && isHealthy(report)) {
    // Healthy still lists warnings and notes (a narrow path MTU, slow first
    // byte, link errors), with a title that does not deny them.
    const notes = findings.length;
    return (
      <Card className="flex flex-col gap-4 p-5">
        <div className="flex items-start gap-3">
          <CircleCheck className="size-6 text-success" aria-hidden="true" />
          <div>
            <h2 className="text-base font-semibold text-text-heading">
              {notes ? t("health.verdict.healthyNotesTitle", { count: notes }) : t("health.verdict.healthyTitle")}
            </h2>
            <p className="text-sm text-on-surface-variant">{t(notes ? "health.verdict.healthyNotesText" : "health.verdict.healthyText")}</p>
          </div>
        </div>
        <FindingList findings={findings} onFix={onFix} />
      </Card>
    );
  }
  return (
    <Card className="flex flex-col gap-4 p-5">
      <div className="flex items-start gap-3">
        <TriangleAlert className="size-6 text-warning" aria-hidden="true" />
        <div>
          <h2 className="text-base font-semibold text-text-heading">{t("health.verdict.issuesTitle", { count: findings.length })}</h2>
          <p className="text-sm text-on-surface-variant">{t("health.verdict.issuesText")}</p>
        </div>
      </div>
      <FindingList findings={findings} onFix={onFix} />
    </Card>
  );
}
