import { useTranslation } from "react-i18next";
import { say, type Message } from "../../i18n/message";
import { Badge, classNames } from "../../kit";
import type { CheckStatus, VideoCheckItem } from "./types";

const BADGE = { good: "success", warn: "warning", bad: "destructive", skip: "secondary" } as const;

export function StatusBadge({ status }: { status: CheckStatus }) {
  const { t } = useTranslation("common");
  return <Badge variant={BADGE[status]}>{t(`video.badges.${status}`)}</Badge>;
}

/** A check's value and detail in the chosen language (measured figures and names as they came). */
export function useCheckText() {
  const { t } = useTranslation("common");
  const text = (english: string | undefined, m: Message | undefined) => (m ? say(m, t) : english);
  return {
    value: (c: VideoCheckItem) => text(c.value, c.valueText) ?? "",
    detail: (c: VideoCheckItem) => text(c.detail, c.detailText),
  };
}

export function CheckList({ title, checks }: { title: string; checks: VideoCheckItem[] }) {
  const show = useCheckText();
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h3 className="text-sm font-semibold">{title}</h3>
      <ul className="flex flex-col divide-y divide-border/40">
        {checks.map((c) => (
          <li key={c.id} className="flex items-center gap-3 py-2" data-testid={`check-${c.id}`}>
            <div className="min-w-0 flex-1">
              <div className="text-sm font-medium">{c.label}</div>
              {c.detail && <div className="text-xs text-on-surface-variant">{show.detail(c)}</div>}
            </div>
            <span className="font-mono text-sm">{show.value(c)}</span>
            <StatusBadge status={c.status} />
          </li>
        ))}
      </ul>
    </section>
  );
}

const RING = { good: "stroke-success", warn: "stroke-warning", bad: "stroke-destructive", skip: "stroke-muted-foreground" };

export function ScoreRing({ score, status }: { score: number; status: CheckStatus }) {
  const r = 42;
  const c = 2 * Math.PI * r;
  return (
    <div className="relative size-28" role="img" aria-label={`${score}/100`}>
      <svg viewBox="0 0 100 100" className="size-28 -rotate-90" aria-hidden="true">
        <circle cx={50} cy={50} r={r} fill="none" strokeWidth={8} className="stroke-surface-container-high" />
        <circle
          cx={50}
          cy={50}
          r={r}
          fill="none"
          strokeWidth={8}
          strokeLinecap="round"
          className={classNames(RING[status])}
          strokeDasharray={`${(c * score) / 100} ${c}`}
        />
      </svg>
      <div className="absolute inset-0 flex items-center justify-center text-2xl font-semibold" data-testid="video-score">
        {score}
      </div>
    </div>
  );
}
