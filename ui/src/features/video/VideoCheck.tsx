import { useEffect, useRef, useState } from "react";
import { Camera, Globe, Network, Play, RotateCcw, Volume2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { failureText, useFailureText } from "../../i18n/failure";
import { useNavigate } from "react-router";
import { printPage, copyText, saveText } from "../../lib/files";
import { Button, Card, ErrorNote, PageContainer, PageHeader, classNames } from "../../kit";
import { SpeedTestStore } from "../../lib/speed/store";
import { formatRate } from "../../lib/speed/rating";
import { playTestTone } from "./device";
import { issueAdvice, reportIssues, verdict } from "./grading";
import { CheckList, ScoreRing, StatusBadge, useCheckText } from "./parts";
import { say } from "../../i18n/message";
import { PrintReport } from "./PrintReport";
import { videoReportFileName, videoReportMarkdown } from "./report";
import { VideoCheckStore, type VideoStep } from "./store";
import type { VideoCheckReport } from "./types";

const STEPS: Exclude<VideoStep, null>[] = ["device", "network", "bandwidth"];

function Preview({ stream }: { stream: MediaStream | null }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.srcObject = stream;
  }, [stream]);
  if (!stream) return null;
  return <video ref={ref} autoPlay muted playsInline className="h-48 -scale-x-100 rounded-xl bg-black object-cover" />;
}

function Running() {
  const { t } = useTranslation("common");
  const { step, cameraStream, micLevel, reset } = VideoCheckStore();
  const speed = SpeedTestStore();
  const index = step ? STEPS.indexOf(step) : 0;
  return (
    <Card className="mt-6 flex flex-col items-center gap-4 p-6" aria-live="polite">
      <div className="text-center">
        <h2 className="text-base font-semibold">{t(`video.steps.${step ?? "device"}.label`)}</h2>
        <p className="text-sm text-on-surface-variant">{t(`video.steps.${step ?? "device"}.hint`)}</p>
      </div>
      {step === "device" && (
        <div className="flex w-full max-w-md flex-col items-center gap-3">
          <Preview stream={cameraStream} />
          <div className="h-2 w-full overflow-hidden rounded-full bg-surface-container-high">
            <div className="h-full bg-primary transition-all" style={{ width: `${Math.min(100, Math.round(micLevel * 320))}%` }} />
          </div>
          <p className="text-sm text-on-surface-variant">{t("video.micPrompt")}</p>
        </div>
      )}
      {step === "network" && <div className="size-10 animate-pulse rounded-full bg-primary/40" />}
      {step === "bandwidth" && (
        <div className="flex flex-col items-center gap-2">
          <div className="flex gap-10 font-mono">
            <div className="text-center">
              <div className="text-2xl font-semibold">{formatRate(speed.liveDown)}</div>
              <div className="text-xs text-on-surface-variant">{t("video.downMbps")}</div>
            </div>
            <div className="text-center">
              <div className="text-2xl font-semibold">{formatRate(speed.liveUp)}</div>
              <div className="text-xs text-on-surface-variant">{t("video.upMbps")}</div>
            </div>
          </div>
          {speed.phase !== "idle" && speed.phase !== "done" && (
            <p className="text-xs text-on-surface-variant">{t(`speedtest.phase.${speed.phase}`)}</p>
          )}
        </div>
      )}
      <div className="flex w-full max-w-md gap-1" aria-hidden="true">
        {STEPS.map((s, i) => (
          <div key={s} className={classNames("h-1.5 flex-1 rounded-full", i <= index ? "bg-primary" : "bg-surface-container-high")} />
        ))}
      </div>
      <Button variant="outline" onClick={reset}>
        {t("video.cancel")}
      </Button>
    </Card>
  );
}

function Result({ report }: { report: VideoCheckReport }) {
  const { t } = useTranslation("common");
  const navigate = useNavigate();
  const [note, setNote] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const run = VideoCheckStore((s) => s.run);
  const v = verdict(report.score);
  const issues = reportIssues(report.device, report.network, report.platforms);
  const advised = issueAdvice(issues);
  const show = useCheckText();

  const copy = async () => {
    setNote(null);
    try {
      await copyText(videoReportMarkdown(report));
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      setNote(t("video.messages.copyFailed"));
    }
  };
  const save = async () => {
    setNote(null);
    try {
      const saved = await saveText(videoReportFileName(), videoReportMarkdown(report), {
        title: t("video.saveTitles.report"),
        mime: "text/markdown;charset=utf-8",
      });
      if (saved) setNote(t("video.messages.saved"));
    } catch (e) {
      setNote(t("video.messages.saveFailed", { reason: failureText(e, t) }));
    }
  };

  return (
    <>
      <PrintReport report={report} />
      <div className="mt-6 flex flex-col gap-5 print:hidden">
        <Card className="flex flex-wrap items-center gap-6 p-6">
          <ScoreRing score={report.score} status={v.status} />
          <div className="min-w-0 flex-1">
            <div className="text-xs text-on-surface-variant">{t("video.print.readiness")}</div>
            <div className="text-lg font-semibold" data-testid="video-verdict">
              {t(`video.verdict.${v.status}`)}
            </div>
          </div>
          <div className="flex flex-wrap gap-2 print:hidden">
            <Button variant="outline" size="sm" onClick={copy}>
              {copied ? t("video.copied") : t("video.copyReport")}
            </Button>
            <Button variant="outline" size="sm" onClick={save}>
              {t("video.saveMd")}
            </Button>
            <Button variant="outline" size="sm" onClick={() => void printPage().catch(() => undefined)}>
              {t("video.savePdf")}
            </Button>
            <Button size="sm" onClick={() => void run()}>
              <RotateCcw aria-hidden="true" />
              {t("video.runAgain")}
            </Button>
          </div>
          {note && (
            <p className="w-full text-sm text-on-surface-variant" role="status">
              {note}
            </p>
          )}
        </Card>

        <Card className="p-5">
          {issues.length === 0 ? (
            <p className="text-sm">{t("video.allGood")}</p>
          ) : (
            <>
              <h3 className="mb-3 text-sm font-semibold">{t("video.fixesTitle", { count: issues.length })}</h3>
              <ul className="flex flex-col gap-3">
                {advised.map(({ issue, advice }) => (
                  <li key={issue.id} className="flex flex-col gap-1" data-testid={`issue-${issue.id}`}>
                    <div className="flex items-center gap-2 text-sm">
                      <StatusBadge status={issue.status} />
                      <span className="font-medium">{issue.label}</span>
                      <span className="font-mono text-on-surface-variant">{show.value(issue)}</span>
                    </div>
                    {advice && <p className="text-sm text-on-surface-variant">{say(advice.text, t)}</p>}
                    {advice?.action && (
                      <div className="print:hidden">
                        <Button variant="ghost" size="sm" onClick={() => navigate(advice.action!.route)}>
                          {say(advice.action.labelText, t) || t("video.openTool")}
                        </Button>
                      </div>
                    )}
                  </li>
                ))}
              </ul>
            </>
          )}
        </Card>

        <div className="grid gap-5 md:grid-cols-2">
          <Card className="p-5">
            <CheckList title={t("video.deviceTitle")} checks={report.device} />
            <div className="mt-3 print:hidden">
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  if (!playTestTone()) setNote(t("video.messages.noAudio"));
                }}
              >
                <Volume2 aria-hidden="true" />
                {t("video.testSpeaker")}
              </Button>
            </div>
          </Card>
          <Card className="p-5">
            <CheckList title={t("video.networkTitle")} checks={report.network} />
          </Card>
        </div>

        <Card className="p-5">
          <h3 className="mb-3 text-sm font-semibold">{t("video.platformsTitle")}</h3>
          <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
            {report.platforms.map((p) => (
              <div key={p.id} className="rounded-[var(--radius)] bg-surface-container-low p-3" data-testid={`platform-${p.id}`}>
                <div className="flex items-center justify-between gap-2">
                  <span className="text-sm font-medium">{p.label}</span>
                  <StatusBadge status={p.status} />
                </div>
                <div className="text-xs text-on-surface-variant">
                  {p.status === "skip" ? t("video.notTested") : t("video.endpointsReachable", { reachable: p.reachable, total: p.total })}
                </div>
              </div>
            ))}
          </div>
        </Card>
      </div>
    </>
  );
}

export default function VideoCheck() {
  const { t } = useTranslation("common");
  const { phase, report, error: failure, run, reset, stop } = VideoCheckStore();
  const error = useFailureText(failure);

  useEffect(
    () => () => {
      // Leaving the page abandons a run and frees the camera.
      if (VideoCheckStore.getState().phase !== "idle") stop();
    },
    [stop],
  );

  return (
    <PageContainer>
      <PageHeader title={t("video.page.title")} description={t("video.page.description")} />
      {phase === "idle" && (
        <Card className="mt-6 flex flex-col items-center gap-4 p-8 text-center">
          <div className="text-xs font-semibold tracking-wider text-primary uppercase">{t("video.eyebrow")}</div>
          <h2 className="text-xl font-semibold">{t("video.title")}</h2>
          <p className="max-w-xl text-sm text-on-surface-variant">{t("video.description")}</p>
          <Button size="lg" onClick={() => void run()}>
            <Play aria-hidden="true" />
            {t("video.runButton")}
          </Button>
          <p className="text-xs text-on-surface-variant">{t("video.privacyNote")}</p>
          <div className="mt-2 grid w-full gap-3 text-left sm:grid-cols-3">
            {(
              [
                ["device", Camera],
                ["network", Network],
                ["platforms", Globe],
              ] as const
            ).map(([key, Icon]) => (
              <div key={key} className="rounded-[var(--radius)] bg-surface-container-low p-4">
                <Icon aria-hidden="true" className="mb-2 size-5 text-primary" />
                <div className="text-sm font-medium">{t(`video.capabilities.${key}.title`)}</div>
                <div className="text-xs text-on-surface-variant">{t(`video.capabilities.${key}.text`)}</div>
              </div>
            ))}
          </div>
        </Card>
      )}
      {phase === "running" && <Running />}
      {phase === "done" && error && (
        <div className="mt-6 flex flex-col gap-3">
          <h2 className="text-base font-semibold">{t("video.failedTitle")}</h2>
          <ErrorNote message={error} />
          <div>
            <Button
              onClick={() => {
                reset();
                void run();
              }}
            >
              {t("video.tryAgain")}
            </Button>
          </div>
        </div>
      )}
      {phase === "done" && report && <Result report={report} />}
    </PageContainer>
  );
}
