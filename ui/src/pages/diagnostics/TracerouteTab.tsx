import { type ReactNode } from "react";
import { Route, ShieldAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { Button, Card, EmptyState, ErrorNote, Field, Input, Select, classNames, useWhileShown, wholeState } from "../../kit";
import { EXAMPLE_DOMAIN, onEnter } from "./common";
import { formatHopLine, visibleHops } from "./format";
import { mtrRounds } from "../../features/mtr/events";
import { useDrawsStreams } from "../../lib/streamViews";
import { startTrace, stopTrace, TraceStore } from "./traceStore";

const PROTOCOLS = [
  ["udp", "UDP"],
  ["icmp", "ICMP"],
  ["tcp", "TCP"],
] as const;
const ROUNDS = [
  [5, "round5"],
  [10, "round10"],
  [20, "round20"],
  [0, "roundContinuous"],
] as const;

function RetryCard({ title, text, onRetry, children }: { title: string; text: string; onRetry?: () => void; children?: ReactNode }) {
  const { t } = useTranslation("common");
  return (
    <Card role="alert" className="flex flex-col items-start gap-2 border-l-2 border-warning/60 bg-warning/5 p-4">
      <div className="flex items-center gap-2 font-semibold text-warning">
        <ShieldAlert className="size-4" aria-hidden="true" />
        {title}
      </div>
      <p className="text-sm">{text}</p>
      {onRetry && (
        <Button size="sm" variant="outline" onClick={onRetry}>
          {t("diagnostics.traceroute.retryUnprivileged")}
        </Button>
      )}
      {children}
    </Card>
  );
}

const setTarget = (target: string) => TraceStore.setState({ target });
const setProtocol = (protocol: string) => TraceStore.setState({ protocol });
const setRounds = (rounds: number) => TraceStore.setState({ rounds });
const start = (unpriv: boolean, proto?: string) => startTrace(unpriv, proto);
const stop = stopTrace;

export function TracerouteTab() {
  const { t } = useTranslation("common");
  const { target, protocol, rounds, hops, round, targetIp, running, needsPrivilege, unprivileged, ranProtocol, ranTarget, ranRounds } =
    useWhileShown(TraceStore, wholeState);
  const error = useFailureText(useWhileShown(TraceStore, (s) => s.error));
  useDrawsStreams(mtrRounds);

  const shown = visibleHops(hops);
  const allSilent = hops.length > 0 && hops.every((h) => h.lossPct >= 100);
  const showNoReply = !running && allSilent && !needsPrivilege && !unprivileged;
  // The system refuses unprivileged ICMP (net.ipv4.ping_group_range): retrying
  // it would fail the same way, while UDP and TCP need no privilege.
  const icmpRefused = needsPrivilege && unprivileged && ranProtocol === "icmp";
  const p = "diagnostics.traceroute.";

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[2fr_1fr_1fr_auto]">
        <Field label={t(`${p}targetLabel`)}>
          <Input
            mono
            disabled={running}
            placeholder={`${EXAMPLE_DOMAIN} · 8.8.8.8`}
            value={target}
            onChange={(e) => setTarget(e.target.value)}
            onKeyDown={onEnter(() => !running && void start(false))}
          />
        </Field>
        <Field label={t(`${p}protocolLabel`)}>
          <Select disabled={running} value={protocol} onChange={(e) => setProtocol(e.target.value)}>
            {PROTOCOLS.map(([v, label]) => (
              <option key={v} value={v}>
                {label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t(`${p}roundsLabel`)}>
          <Select disabled={running} value={String(rounds)} onChange={(e) => setRounds(Number(e.target.value))}>
            {ROUNDS.map(([v, key]) => (
              <option key={v} value={v}>
                {t(`${p}${key}`)}
              </option>
            ))}
          </Select>
        </Field>
        {running ? (
          <Button variant="destructive" onClick={stop}>
            {t(`${p}stopButton`)}
          </Button>
        ) : (
          <Button onClick={() => void start(false)}>{t(`${p}traceButton`)}</Button>
        )}
        <p className="text-xs text-muted-foreground md:col-span-4">{t(`${p}targetHint`)}</p>
      </Card>
      {(running || round > 0) && (
        <div className="flex flex-wrap gap-2 text-sm" role="status">
          <span className="font-semibold">{running ? t(`${p}statusRunning`) : t(`${p}statusComplete`)}</span>
          <span className="min-w-0 font-mono [overflow-wrap:anywhere]" data-testid="trace-asked">
            {ranTarget} · {ranProtocol.toUpperCase()}
          </span>
          <span>
            {t(`${p}statusRound`)} {round}
            {ranRounds > 0 && ` / ${ranRounds}`}
          </span>
          {targetIp && <span className="font-mono text-muted-foreground">{targetIp}</span>}
        </div>
      )}
      {icmpRefused ? (
        <RetryCard title={t(`${p}privilegeTitle`)} text={t("mtr.error.icmpRefused")}>
          <div className="flex flex-wrap gap-2">
            {(["udp", "tcp"] as const).map((proto) => (
              <Button
                key={proto}
                size="sm"
                variant="outline"
                onClick={() => {
                  setProtocol(proto);
                  void start(true, proto);
                }}
              >
                {t(proto === "udp" ? "mtr.error.tryUdp" : "mtr.error.tryTcp")}
              </Button>
            ))}
          </div>
        </RetryCard>
      ) : needsPrivilege ? (
        <RetryCard title={t(`${p}privilegeTitle`)} text={t(`${p}privilegeDesc`)} onRetry={() => void start(true)} />
      ) : (
        error && <ErrorNote message={error} />
      )}
      {showNoReply && <RetryCard title={t(`${p}noReplyTitle`)} text={t(`${p}unixDesc`)} onRetry={() => void start(true)} />}
      {shown.length > 0 ? (
        <Card className="flex flex-col gap-2 p-5">
          <h2 className="font-semibold">{t(`${p}outputTitle`)}</h2>
          <pre className="max-h-[400px] overflow-auto font-mono text-xs leading-relaxed" data-testid="trace-output">
            {shown.map((h) => (
              <div key={h.ttl} className={classNames(h.recv === 0 ? "text-muted-foreground" : h.lossPct >= 10 && "text-warning")}>
                {formatHopLine(h)}
              </div>
            ))}
          </pre>
        </Card>
      ) : running ? (
        <Card>
          <EmptyState icon={Route} title={t(`${p}tracingTitle`)} description={t(`${p}tracingDescription`)} />
        </Card>
      ) : (
        !error &&
        !needsPrivilege && (
          <Card>
            <EmptyState icon={Route} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
          </Card>
        )
      )}
    </div>
  );
}
