import { useEffect, useState } from "react";
import { Play, RotateCcw, Square } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { readStored, writeStored } from "../../lib/storage";
import { Badge, Button, Card, ErrorNote, PageContainer, Select, classNames } from "../../kit";
import { compare, initialRegion, medianOf, REGION_KEY, regionName, regionOptions, updatedText } from "./compare";
import { Gauge } from "./Gauge";
import { MLAB_MEDIANS } from "./medians";
import { formatRate, rateSpeed } from "../../lib/speed/rating";
import { SpeedTestStore } from "../../lib/speed/store";
import { formatNumber } from "../../lib/format";

const toneBadge = { good: "success", warn: "warning", bad: "destructive" } as const;
const toneText = { success: "text-success", neutral: "text-on-surface-variant", warning: "text-warning" } as const;

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-[var(--radius)] bg-surface-container-low p-3">
      <div className="text-xs text-on-surface-variant">{label}</div>
      <div className="font-mono text-lg font-semibold">{value}</div>
    </div>
  );
}

export default function SpeedTest() {
  const { t } = useTranslation("common");
  const { phase, liveDown, liveUp, result, error: failure, run, cancel } = SpeedTestStore();
  const error = useFailureText(failure);
  const [region, setRegion] = useState<string | null>(null);
  const measuring = phase === "discovering" || phase === "download" || phase === "upload";
  const hasRate = result.downMbps !== null || result.upMbps !== null;

  useEffect(() => {
    if (phase === "done" && !error && hasRate && region === null) {
      setRegion(initialRegion(readStored(REGION_KEY), result.serverCountry, navigator.language ?? ""));
    }
  }, [phase, error, hasRate, region, result.serverCountry]);

  const down = phase === "done" ? (result.downMbps ?? 0) : phase === "download" ? liveDown : phase === "upload" ? liveDown : 0;
  const up = phase === "done" ? (result.upMbps ?? 0) : phase === "upload" ? liveUp : 0;
  const rating = phase === "done" && !error ? rateSpeed(result.downMbps, result.upMbps) : null;
  const dash = (v: number | null, unit: string, digits?: number) =>
    v === null ? "—" : `${digits === undefined ? formatRate(v) : formatNumber(v, digits)}${unit}`;
  const median = region ? medianOf(region) : null;

  return (
    <PageContainer>
      <div>
        <div className="text-xs font-semibold tracking-wider text-primary uppercase">{t("speedtest.eyebrow")}</div>
        <h1 className="text-lg font-semibold tracking-tight text-text-heading">{t("speedtest.title")}</h1>
        <p className="text-sm text-on-surface-variant">{t("speedtest.description")}</p>
      </div>

      <Card className="mt-6 flex flex-col items-center gap-5 p-6">
        <div className="flex flex-wrap justify-center gap-12">
          <Gauge label={t("speedtest.download")} value={down} active={phase === "download"} />
          <Gauge label={t("speedtest.upload")} value={up} active={phase === "upload"} />
        </div>
        {measuring && (
          <p className="animate-pulse text-sm text-on-surface-variant" role="status">
            {phase === "discovering"
              ? t("speedtest.phase.discovering")
              : phase === "download"
                ? t("speedtest.phase.download")
                : t("speedtest.phase.upload")}
          </p>
        )}
        {phase === "idle" && (
          <Button onClick={() => void run()}>
            <Play aria-hidden="true" />
            {t("speedtest.start")}
          </Button>
        )}
        {measuring && (
          <Button variant="outline" onClick={cancel}>
            <Square aria-hidden="true" />
            {t("speedtest.cancel")}
          </Button>
        )}
        {phase === "done" && (
          <Button onClick={() => void run()}>
            <RotateCcw aria-hidden="true" />
            {t("speedtest.again")}
          </Button>
        )}
      </Card>

      {phase === "done" && error && (
        <div className="mt-5">
          <h2 className="mb-2 text-sm font-semibold">{t("speedtest.failed")}</h2>
          <ErrorNote message={error} />
        </div>
      )}

      {phase === "done" && !error && (
        <Card className="mt-5 flex flex-col gap-4 p-5">
          {rating && (
            <div className="flex flex-wrap items-center gap-3">
              <Badge variant={toneBadge[rating.tone]} data-testid="speed-rating">
                {rating.label}
              </Badge>
              <span className="text-sm text-on-surface-variant">{rating.text}</span>
            </div>
          )}
          <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
            <Figure label={t("speedtest.latency")} value={dash(result.latencyMs, " ms")} />
            <Figure label={t("speedtest.retransmission")} value={dash(result.retransPct, " %", 2)} />
            <Figure label={t("speedtest.download")} value={dash(result.downMbps, " Mbps")} />
            <Figure label={t("speedtest.upload")} value={dash(result.upMbps, " Mbps")} />
          </div>
          {hasRate && region && median && (
            <div className="rounded-[var(--radius)] bg-surface-container-low p-4">
              <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
                <h2 className="text-sm font-semibold">
                  {t("speedtest.compareTitle", { days: MLAB_MEDIANS.windowDays, updated: updatedText(MLAB_MEDIANS.updated) })}
                </h2>
                <div className="w-56">
                  <Select
                    aria-label={t("speedtest.region")}
                    value={region}
                    onChange={(e) => {
                      setRegion(e.target.value);
                      writeStored(REGION_KEY, e.target.value);
                    }}
                  >
                    {regionOptions().map((code) => (
                      <option key={code} value={code}>
                        {regionName(code)}
                      </option>
                    ))}
                  </Select>
                </div>
              </div>
              <div className="grid grid-cols-2 gap-3">
                {(
                  [
                    ["download", result.downMbps, median.down],
                    ["upload", result.upMbps, median.up],
                  ] as const
                ).map(([key, measured, med]) => {
                  const c = compare(measured, med, t);
                  return (
                    <div key={key} data-testid={`compare-${key}`}>
                      <div className="text-xs text-on-surface-variant">{t(`speedtest.${key}`)}</div>
                      <div className="text-sm">{c.median}</div>
                      {c.ratio && <div className={classNames("text-sm font-medium", toneText[c.tone])}>{c.ratio}</div>}
                    </div>
                  );
                })}
              </div>
            </div>
          )}
        </Card>
      )}

      <p className="mt-5 text-xs text-on-surface-variant">
        {t("speedtest.disclosure")}
        {result.server ? t("speedtest.serverSuffix", { server: result.server }) : ""}
      </p>
    </PageContainer>
  );
}
