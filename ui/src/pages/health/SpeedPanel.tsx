import { useTranslation } from "react-i18next";
import { Card, classNames } from "../../kit";
import { SpeedTestStore } from "../../lib/speed/store";
import { useOpenTool } from "./nav";
import { useFailureText } from "../../i18n/failure";
import { formatRate, rateSpeed } from "../../features/health/speedRating";

const toneClass = { good: "bg-success/15 text-success", warn: "bg-warning/15 text-warning", bad: "bg-destructive/15 text-destructive" };

const PHASE_KEY = {
  discovering: "health.speed.discovering",
  download: "health.speed.measuringDownload",
  upload: "health.speed.measuringUpload",
} as const;

export function SpeedPanel() {
  const { t } = useTranslation();
  const open = useOpenTool();
  const { phase, liveDown, liveUp, result, error: failure } = SpeedTestStore();
  const error = useFailureText(failure);
  const measuring = phase === "discovering" || phase === "download" || phase === "upload";
  const down = measuring ? liveDown : (result?.downMbps ?? null);
  const up = measuring ? liveUp : (result?.upMbps ?? null);
  const rating = rateSpeed(down, up);
  const status = measuring
    ? t(PHASE_KEY[phase as keyof typeof PHASE_KEY])
    : error
      ? `${t("health.speed.failed")} — ${error}`
      : phase === "done"
        ? t("health.speed.via")
        : null;
  return (
    <Card className="flex flex-col gap-3 p-5" role="group" aria-label={t("health.speed.title")}>
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="flex-1 text-base font-semibold text-text-heading">{t("health.speed.title")}</h2>
        {rating && (
          <span className={classNames("rounded-full px-3 py-0.5 text-xs font-medium", toneClass[rating.tone])}>{rating.label}</span>
        )}
      </div>
      {status && <p className="text-sm text-on-surface-variant">{status}</p>}
      <div className="grid grid-cols-2 gap-3">
        {(
          [
            ["download", down],
            ["upload", up],
          ] as const
        ).map(([k, v]) => (
          <div key={k} className="rounded-xl bg-surface-container-low p-3">
            <div className="eyebrow">{t(`health.speed.${k}`)}</div>
            <div className="text-xl font-semibold">
              {formatRate(v)} {v != null && <span className="text-sm font-normal">Mbps</span>}
            </div>
          </div>
        ))}
      </div>
      <p className="text-xs text-on-surface-variant">
        {result?.latencyMs != null && `${t("health.speed.latency", { ms: Math.round(result.latencyMs) })} · `}
        {result?.server && `${result.server} · `}
        <button type="button" className="text-primary underline print:hidden" onClick={() => open("/speed")}>
          {t("health.speed.breakdown")}
        </button>
      </p>
    </Card>
  );
}
