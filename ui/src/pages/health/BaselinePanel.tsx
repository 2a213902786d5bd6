import { useTranslation } from "react-i18next";
import { ArrowDown, ArrowUp, Minus } from "lucide-react";
import { Card, classNames } from "../../kit";
import { compareToBaseline, type Baseline } from "../../features/health/baseline";
import type { HealthReport } from "../../features/health/report";
import { reportStamp } from "../../features/health/markdown";
import { HealthStore } from "../../features/health/store";

const dirClass = { better: "text-success", worse: "text-destructive", neutral: "text-on-surface-variant" };
const DirIcon = { better: ArrowUp, worse: ArrowDown, neutral: Minus };

export function BaselinePanel({ baseline, report }: { baseline: Baseline; report: HealthReport }) {
  const { t } = useTranslation();
  const changes = compareToBaseline(baseline.report, report).filter((d) => d.changed);
  return (
    <Card className="flex flex-col gap-3 p-5" role="group" aria-label={t("health.baseline.title")}>
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-base font-semibold text-text-heading">{t("health.baseline.title")}</h2>
        <span className="flex-1 text-sm">
          {changes.length === 0 ? t("health.baseline.matches") : t("health.baseline.changes", { count: changes.length })}
        </span>
        <button
          type="button"
          className="text-sm text-primary underline print:hidden"
          onClick={() => HealthStore.getState().clearBaseline()}
        >
          {t("health.baseline.clear")}
        </button>
      </div>
      <p className="text-xs text-on-surface-variant">
        {t("health.baseline.captured", { stamp: reportStamp(new Date(baseline.capturedAt)) })}
      </p>
      {changes.length > 0 && (
        <ul className="flex flex-col gap-1 text-sm">
          {changes.map((d) => {
            const Icon = DirIcon[d.direction];
            return (
              <li key={d.key} className="flex items-center gap-2" data-direction={d.direction}>
                <Icon className={classNames("size-4", dirClass[d.direction])} aria-label={t(`health.baseline.${d.direction}`)} />
                <span className="flex-1 text-on-surface-variant">{t(`health.fields.${d.key}`)}</span>
                <span className={dirClass[d.direction]}>
                  {d.before} → {d.after}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </Card>
  );
}
