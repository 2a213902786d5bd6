import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { classNames } from "../../kit";
import { HealthStore } from "../../features/health/store";

export const AUTO_CHOICES: ReadonlyArray<[label: string, seconds: number | null]> = [
  ["Off", null],
  ["1m", 60],
  ["5m", 300],
  ["15m", 900],
  ["1h", 3600],
];

export function countdown(msLeft: number): string {
  const s = Math.max(0, Math.ceil(msLeft / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export function AutoRecheck() {
  const { t } = useTranslation();
  const interval = HealthStore((s) => s.autoInterval);
  const nextRunAt = HealthStore((s) => s.nextRunAt);
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    if (!interval) return;
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [interval]);
  return (
    <div className="flex flex-wrap items-center gap-3 text-sm print:hidden">
      <span className="text-on-surface-variant" id="vx-auto-label">
        {t("health.auto.label")}
      </span>
      <div role="radiogroup" aria-labelledby="vx-auto-label" className="flex gap-1">
        {AUTO_CHOICES.map(([label, seconds]) => (
          <button
            key={label}
            type="button"
            role="radio"
            aria-checked={interval === seconds}
            onClick={() => HealthStore.getState().setAutoInterval(seconds)}
            className={classNames(
              "rounded-full px-3 py-1 text-xs",
              interval === seconds ? "bg-primary text-primary-foreground" : "bg-surface-container-high",
            )}
          >
            {seconds === null ? t("health.auto.off") : label}
          </button>
        ))}
      </div>
      {interval && nextRunAt && (
        <span className="text-on-surface-variant" role="timer">
          {t("health.auto.next", { time: countdown(nextRunAt - now) })} {t("health.auto.whileOpen")}
        </span>
      )}
    </div>
  );
}
