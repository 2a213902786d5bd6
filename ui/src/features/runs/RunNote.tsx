import { useEffect, useState, type ReactNode } from "react";
import { Timer } from "lucide-react";
import { useTranslation } from "react-i18next";
import { formatNumber } from "../../lib/format";
import type { Translate } from "../../i18n/message";
import { Card } from "../../kit";

/** A span of time as the page's language writes it: "8 s", "1 min 30 s". */
export function spanText(ms: number, t: Translate): string {
  const total = Math.max(0, Math.round(ms / 1000));
  if (total < 60) return t("runNote.seconds", { s: formatNumber(total) });
  return t("runNote.minutes", { m: formatNumber(Math.floor(total / 60)), s: formatNumber(total % 60) });
}

/** Milliseconds since `since`, brought up to date once a second while shown. */
function useElapsed(since: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (since === null) return;
    setNow(Date.now());
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, [since]);
  return since === null ? 0 : Math.max(0, now - since);
}

/**
 * What a task that sends no progress is doing: how long it has run, what it covers and how
 * long it may take, so a long wait does not look like a hang.
 */
export function RunNote({
  title,
  since,
  covers,
  expectMs,
  icon,
}: {
  title: string;
  since: number | null;
  covers: ReactNode;
  expectMs?: number;
  icon?: ReactNode;
}) {
  const { t } = useTranslation("common");
  const elapsed = useElapsed(since);
  return (
    <Card role="status" data-testid="run-note" className="flex flex-wrap items-center gap-x-3 gap-y-1 p-4 text-sm [overflow-wrap:anywhere]">
      {icon ?? <Timer className="size-4 shrink-0 animate-pulse text-primary" aria-hidden="true" />}
      <span className="font-medium">{title}</span>
      <span className="min-w-0 text-on-surface-variant">{covers}</span>
      <span className="font-mono text-on-surface-variant" data-testid="run-elapsed">
        {t("runNote.elapsed", { time: spanText(elapsed, t) })}
      </span>
      {expectMs !== undefined && <span className="text-on-surface-variant">{t("runNote.expected", { time: spanText(expectMs, t) })}</span>}
    </Card>
  );
}
