import { AlertTriangle } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { Badge, Card, CopyButton, ErrorNote } from "../../kit";
import { fmtDateTime, fmtMbps, fmtMs, fmtText, hopRows, num, str } from "./format";
import { TASK_ICONS } from "./taskMeta";
import type { HealthMarkdown, Loose, RemoteCheckOutcome, RemoteCheckResult } from "./types";

function Tile({ label, children, tone }: { label: string; children: ReactNode; tone?: "good" | "bad" }) {
  const colour = tone === "good" ? "text-success" : tone === "bad" ? "text-destructive" : "text-on-surface";
  return (
    <div className="rounded-xl bg-surface-container px-3 py-2">
      <div className="eyebrow">{label}</div>
      <div className={`truncate text-sm font-semibold ${colour}`}>{children}</div>
    </div>
  );
}

function hasRate(s: Loose | null): s is Loose {
  return !!s && (num(s.downMbps) !== null || num(s.upMbps) !== null);
}

function HealthBody({ o, healthMarkdown }: { o: Extract<RemoteCheckOutcome, { kind: "health" }>; healthMarkdown: HealthMarkdown }) {
  const { t } = useTranslation("common");
  const r = o.report;
  let markdown = "";
  try {
    markdown = healthMarkdown(r, o.speed);
  } catch {
    markdown = "";
  }
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <span className="flex-1 text-sm font-medium">
          {o.verdict !== "healthy"
            ? t("remote.result.found", { count: o.issues.length })
            : o.issues.length > 0
              ? t("remote.result.healthyNotes", { count: o.issues.length })
              : t("remote.result.healthy")}
        </span>
        <CopyButton value={markdown} />
      </div>
      {o.issues.length > 0 && (
        <ul className="list-disc pl-5 text-sm text-warning">
          {o.issues.map((issue, i) => (
            <li key={i}>{issue}</li>
          ))}
        </ul>
      )}
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
        <Tile label={t("remote.result.connectivity")} tone={r.online === true ? "good" : "bad"}>
          {r.online === true ? t("remote.result.online") : t("remote.result.offline")}
        </Tile>
        <Tile label={t("remote.result.latency")}>{fmtMs(r.latencyMs)}</Tile>
        <Tile label={t("remote.result.dns")} tone={r.dnsOk === true ? "good" : "bad"}>
          {r.dnsOk === true ? t("remote.result.ok") : t("remote.result.failing")}
        </Tile>
        <Tile label={t("remote.result.gateway")}>{fmtText(r.gateway)}</Tile>
        <Tile label={t("remote.result.interface")}>{fmtText(r.interface)}</Tile>
        {str(r.wifiSsid) && <Tile label={t("remote.result.wifi")}>{str(r.wifiSsid)}</Tile>}
        {hasRate(o.speed) && <Tile label={t("remote.result.download")}>{fmtMbps(o.speed.downMbps)}</Tile>}
        {hasRate(o.speed) && <Tile label={t("remote.result.upload")}>{fmtMbps(o.speed.upMbps)}</Tile>}
      </div>
    </div>
  );
}

function TraceBody({ o }: { o: Extract<RemoteCheckOutcome, { kind: "mtr" }> }) {
  const { t } = useTranslation("common");
  const rows = hopRows(o.hops);
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm">
        {t("remote.result.traceTo", { target: o.target })}
        {o.targetIp ? ` (${o.targetIp})` : ""}
        {" · "}
        {t("remote.result.rounds", { count: o.round })}
      </p>
      <table className="w-full text-left font-mono text-xs">
        <thead className="text-muted-foreground">
          <tr>
            <th className="py-1 pr-2">#</th>
            <th className="py-1 pr-2">{t("remote.result.host")}</th>
            <th className="py-1 pr-2">{t("remote.result.loss")}</th>
            <th className="py-1 pr-2">{t("remote.result.last")}</th>
            <th className="py-1">{t("remote.result.avg")}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => (
            <tr key={i}>
              <td className="py-0.5 pr-2">{row.ttl}</td>
              <td className="max-w-[14rem] truncate py-0.5 pr-2">{row.host}</td>
              <td className={`py-0.5 pr-2 ${row.loss !== null && row.loss > 0 ? "text-destructive" : ""}`}>
                {row.loss !== null && row.loss > 0 ? `${Math.round(row.loss)}%` : "0%"}
              </td>
              <td className="py-0.5 pr-2">{row.last}</td>
              <td className="py-0.5">{row.avg}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function OutcomeCard({ o, healthMarkdown }: { o: RemoteCheckOutcome; healthMarkdown: HealthMarkdown }) {
  const { t } = useTranslation("common");
  const Icon = o.kind === "error" ? AlertTriangle : TASK_ICONS[o.kind];
  const title = o.kind === "error" ? t("remote.result.couldNotRun") : t(`remote.tasks.${o.kind}`);
  return (
    <Card className="flex flex-col gap-3 p-4" data-testid={`outcome-${o.kind}`}>
      <h4 className="flex items-center gap-2 text-sm font-semibold">
        <Icon className="size-4" aria-hidden="true" />
        {title}
      </h4>
      {o.kind === "health" && <HealthBody o={o} healthMarkdown={healthMarkdown} />}
      {o.kind === "speed" && (
        <div className="grid grid-cols-3 gap-2">
          <Tile label={t("remote.result.download")}>{fmtMbps(o.speed.downMbps)}</Tile>
          <Tile label={t("remote.result.upload")}>{fmtMbps(o.speed.upMbps)}</Tile>
          <Tile label={t("remote.result.latency")}>{fmtMs(o.speed.latencyMs)}</Tile>
        </div>
      )}
      {o.kind === "mtr" && <TraceBody o={o} />}
      {o.kind === "error" && <ErrorNote message={failureText(o.message, t)} />}
    </Card>
  );
}

/** A worker's result; `healthMarkdown` writes a health report for its copy button. */
export function RemoteCheckResultView({ result, healthMarkdown }: { result: RemoteCheckResult; healthMarkdown: HealthMarkdown }) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
        <Badge variant="secondary">{result.worker.os}</Badge>
        {result.worker.label && <span className="font-medium text-on-surface">{result.worker.label}</span>}
        <span aria-hidden="true">·</span>
        <span>{fmtDateTime(result.completedAt)}</span>
      </div>
      {result.outcomes.map((o, i) => (
        <OutcomeCard key={i} o={o} healthMarkdown={healthMarkdown} />
      ))}
    </div>
  );
}
