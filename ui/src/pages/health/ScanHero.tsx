import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Activity } from "lucide-react";
import { classNames, placeFocus } from "../../kit";
import { HealthStore, isHealthy } from "../../features/health/store";

export const SCAN_MESSAGE_MS = 700;
const MESSAGES = ["readingInterfaces", "checkingConnectivity", "resolvingDns", "measuringLatency"] as const;

export function ScanHero({ onScan }: { onScan: () => void }) {
  const { t } = useTranslation();
  const phase = HealthStore((s) => s.phase);
  const warn = HealthStore((s) => s.error !== null || !isHealthy(s.report));
  const [step, setStep] = useState(0);

  useEffect(() => {
    if (phase !== "scanning") return;
    setStep(0);
    const id = setInterval(() => setStep((n) => (n + 1) % MESSAGES.length), SCAN_MESSAGE_MS);
    return () => clearInterval(id);
  }, [phase]);

  const scanning = phase === "scanning";
  const hero = useRef<HTMLButtonElement>(null);
  // When a check ends, the keyboard is back on Scan (Rescan), drawn, unless the user went on elsewhere:
  // the action row's Rescan that started it is gone while it runs.
  const was = useRef(scanning);
  useEffect(() => {
    const ended = was.current && !scanning;
    was.current = scanning;
    if (!ended) return;
    const now = document.activeElement;
    if (!now || now === document.body || !now.isConnected || now === hero.current) placeFocus(hero.current);
  }, [scanning]);
  return (
    <div className="flex flex-col items-center gap-4 py-6 print:hidden">
      <div
        className={classNames("rounded-full p-3", phase === "done" && (warn ? "bg-warning/15" : "bg-success/15"))}
        data-ring={phase === "done" ? (warn ? "warning" : "success") : undefined}
      >
        {/* Unavailable while a check runs, but never disabled: it keeps the focus the keyboard left on it. */}
        <button
          ref={hero}
          type="button"
          onClick={() => !scanning && onScan()}
          aria-disabled={scanning || undefined}
          className={classNames(
            "flex size-36 flex-col items-center justify-center gap-2 rounded-full bg-gradient-to-b from-primary to-primary-hover text-lg font-semibold text-primary-foreground shadow-md transition outline-none hover:brightness-110 focus-visible:ring-4 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background aria-disabled:opacity-80",
            scanning && "animate-pulse",
          )}
        >
          <Activity className="size-8" aria-hidden="true" />
          {phase === "done" ? t("health.rescan") : t("health.scan")}
        </button>
      </div>
      {scanning && (
        <p role="status" className="text-sm text-on-surface-variant">
          {t(`health.scanning.${MESSAGES[step]}`)}
        </p>
      )}
    </div>
  );
}
