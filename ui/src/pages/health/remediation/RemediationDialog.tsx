import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { AnswerWait, Badge, Button, Card, Dialog, cardClassName, classNames, useAnswerGate } from "../../../kit";
import { SpeedTestStore } from "../../../lib/speed/store";
import type { FindingKey } from "../../../features/health/report";
import { HealthStore } from "../../../features/health/store";
import { severityVariant } from "../Verdict";
import { catalogueFor, type RemediationFix } from "../../../features/health/remediation/catalogue";
import { DeviceFixCard } from "./DeviceFixCard";
import { FixHistoryStore, type FixResult } from "../../../features/health/remediation/history";

type Step = "idle" | "confirm" | "running" | "done";

function LocalFixCard({ fix }: { fix: RemediationFix }) {
  const { t } = useTranslation();
  const [step, setStep] = useState<Step>("idle");
  const [result, setResult] = useState<FixResult | null>(null);
  const elevated = fix.preview?.elevated ?? false;
  // The confirmation is a question: its answers wait a moment, its Cancel has the focus, Escape is Cancel.
  const question = useRef<HTMLDivElement>(null);
  const asking = step === "confirm";
  const waiting = useAnswerGate(question, asking);
  // Each step's buttons take the focus from the step before, whose buttons are gone.
  const actions = useRef<HTMLDivElement>(null);
  const first = useRef(true);
  useLayoutEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const box = actions.current;
    if (asking) box?.querySelector<HTMLElement>("[data-safe]")?.focus();
    else if (box && !box.contains(document.activeElement)) box.querySelector<HTMLElement>("button:not([disabled])")?.focus();
  }, [step, asking]);
  const apply = async () => {
    setStep("running");
    const r = await FixHistoryStore.applyFix(fix);
    setResult(r);
    setStep("done");
  };
  const output = result ? [result.stdout, result.stderr].filter((s) => s).join("\n") : "";
  return (
    <Card className="flex flex-col gap-2 bg-surface-container-low p-4" data-fix={fix.id}>
      <div className="flex items-center gap-2">
        <h3 className="flex-1 font-medium">{fix.title}</h3>
        <Badge variant={fix.risk === "high" ? "destructive" : fix.risk === "medium" ? "warning" : "secondary"}>
          {t("health.fix.risk", { risk: t(`health.fix.riskLevel.${fix.risk}`) })}
        </Badge>
      </div>
      <p className="text-sm text-on-surface-variant">{fix.description}</p>
      {fix.advice && <p className="text-sm">{fix.advice}</p>}
      {fix.preview && (
        <pre className="overflow-x-auto rounded-lg bg-surface-container-high p-2 font-mono text-xs">{fix.preview.display}</pre>
      )}
      {fix.preview && elevated && <p className="text-xs text-on-surface-variant">{t("health.fix.needsAdmin")}</p>}
      {fix.unavailable === "noInterface" && (
        <p className="text-sm text-warning" role="status">
          {t("health.fix.noInterface")}
        </p>
      )}
      {fix.kind === "applicable" && !fix.unavailable && (
        <div ref={actions} className="flex flex-col gap-2">
          {step === "idle" && (
            <Button size="sm" className="self-start" onClick={() => setStep("confirm")}>
              {t("health.fix.apply")}
            </Button>
          )}
          {step === "confirm" && (
            <div
              ref={question}
              className="flex flex-col gap-2"
              data-waiting={waiting || undefined}
              onKeyDown={(e) => {
                if (e.key !== "Escape") return;
                e.stopPropagation(); // the question, not the dialog around it
                setStep("idle");
              }}
            >
              {fix.caution && <p className="text-sm text-warning">{fix.caution}</p>}
              <p className="text-sm">{t(elevated ? "health.fix.confirmElevated" : "health.fix.confirm")}</p>
              <AnswerWait.Provider value={waiting}>
                <div className="flex gap-2">
                  <Button size="sm" variant="ghost" data-safe onClick={() => setStep("idle")}>
                    {t("health.fix.cancel")}
                  </Button>
                  <Button size="sm" variant={fix.risk === "high" ? "destructive" : "primary"} onClick={() => void apply()}>
                    {t("health.fix.confirmButton")}
                  </Button>
                </div>
              </AnswerWait.Provider>
            </div>
          )}
          {step === "running" && (
            <Button size="sm" className="self-start" loading>
              {t("health.fix.applying")}
            </Button>
          )}
          {step === "done" && result && (
            <div className="flex flex-col gap-2" role="status">
              <div className="flex items-center gap-2">
                <Badge variant={result.success ? "success" : "destructive"}>
                  {t(result.success ? "health.fix.applied" : "health.fix.failed")}
                </Badge>
                {result.exitCode !== null && (
                  <span className="text-xs text-on-surface-variant">{t("health.fix.exit", { code: result.exitCode })}</span>
                )}
              </div>
              {output && <pre className="max-h-40 overflow-auto rounded-lg bg-surface-container-high p-2 font-mono text-xs">{output}</pre>}
              {result.success ? (
                <Button size="sm" variant="outline" className="self-start" onClick={() => void HealthStore.getState().run()}>
                  {t("health.fix.recheck")}
                </Button>
              ) : (
                <Button size="sm" variant="outline" className="self-start" onClick={() => setStep("idle")}>
                  {t("health.fix.tryAgain")}
                </Button>
              )}
            </div>
          )}
        </div>
      )}
    </Card>
  );
}

export function RemediationDialog({ finding, onClose }: { finding: FindingKey; onClose: () => void }) {
  const { t } = useTranslation();
  const report = HealthStore((s) => s.report);
  const error = HealthStore((s) => s.error);
  const speed = SpeedTestStore((s) => s.result);
  const entry = catalogueFor(report, error, speed).find((c) => c.finding.key === finding);

  return (
    <Dialog
      layer="dialog"
      onClose={onClose}
      backdropClassName="bg-black/40 p-4 print:hidden"
      aria-labelledby="vx-fix-title"
      className={classNames(cardClassName(true), "flex max-h-[90vh] w-full max-w-2xl flex-col gap-4 overflow-y-auto p-6")}
    >
      <div className="flex items-center gap-2">
        <h2 id="vx-fix-title" className="flex-1 text-lg font-semibold text-text-heading">
          {t("health.fix.title")}
        </h2>
        <Badge variant="outline">{t("health.fix.badge")}</Badge>
      </div>
      {entry && entry.fixes.length > 0 ? (
        <>
          <div className="flex items-center gap-2">
            <Badge variant={severityVariant[entry.finding.severity]}>{t(`health.severity.${entry.finding.severity}`)}</Badge>
            <span className="font-medium">{t(`health.findings.${entry.finding.key}`)}</span>
          </div>
          {entry.fixes.map((fix) =>
            fix.target === "device" ? (
              <DeviceFixCard key={fix.id} fix={fix} onLaunched={onClose} />
            ) : (
              <LocalFixCard key={fix.id} fix={fix} />
            ),
          )}
        </>
      ) : (
        <p className="text-sm text-on-surface-variant">{t("health.fix.none")}</p>
      )}
      {/* the safe answer has the focus as the dialog opens, not the first fix's Apply */}
      <Button variant="secondary" className="self-end" data-safe onClick={onClose}>
        {t("health.fix.close")}
      </Button>
    </Dialog>
  );
}
