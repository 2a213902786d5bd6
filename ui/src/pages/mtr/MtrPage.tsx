import { lazy, memo, Suspense, useEffect, useMemo, useState, type FormEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { Flame, History, Play, Radio, Share2, ShieldAlert, Square } from "lucide-react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { message, type Translate } from "../../i18n/message";
import { isDesktopShell, safeFileName } from "../../lib/bridge";
import { checkIcmpFirewall, fixIcmpFirewall } from "./commands";
import { printPage, saveText } from "../../lib/files";
import { readStored } from "../../lib/storage";
import { Button, Card, EmptyState, ErrorNote, Field, Input, PageContainer, PageHeader, Select, StatusDot, wholeNumberIn } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { hopsCsv } from "../../features/mtr/csv";
import { shortDate } from "../../features/mtr/history";
import { mtrRounds } from "../../features/mtr/events";
import { icmpRefused, PathStore } from "../../features/mtr/store";
import { useDrawsStreams } from "../../lib/streamViews";
import type { Protocol } from "../../features/mtr/types";
import { formatDateTime } from "../../lib/format";

// Parts that an idle page does not show load on first use, so the page itself appears at once.
// A trace that could not start because the firewall rule failed names that cause.
function traceFailureText(failure: unknown, t: Translate): string {
  if (typeof failure === "object" && failure !== null && "firewallFailure" in failure) {
    return t("mtr.texts.firewallApplyFailed", { failure: failureText(failure.firewallFailure, t) });
  }
  return failureText(failure, t);
}

const HistoryPanel = lazy(() => import("./HistoryPanel").then((m) => ({ default: m.HistoryPanel })));
const HopTable = lazy(() => import("./HopTable").then((m) => ({ default: m.HopTable })));
const LatencyChart = lazy(() => import("./LatencyChart").then((m) => ({ default: m.LatencyChart })));
const BeamDialog = lazy(() => import("../../features/beam/BeamDialog").then((m) => ({ default: m.BeamDialog })));

export const FW_FLAG = "vextorin-icmp-fw-ready";

const isWindows = () => /Windows/.test(navigator.userAgent);

function setFwFlag(ready: boolean) {
  try {
    if (ready) localStorage.setItem(FW_FLAG, "1");
    else localStorage.removeItem(FW_FLAG);
  } catch {
    // storage refused: the check simply runs again next time
  }
}

/** The highest TTL the probe engine takes. */
const MAX_TTL = 254;

// A trace's round changes the hops, the chart's points and the round count: each
// part of the page reads only what it shows from the store, so a round redraws
// those and leaves the form, the buttons and the notes as they are.
const useRunning = () => PathStore((s) => s.running);
const useViewingHistory = () => PathStore((s) => s.viewingHistory);
const useHasHops = () => PathStore((s) => s.hops.length > 0);

export default function MtrPage() {
  const { t } = useTranslation("common");
  useDrawsStreams(mtrRounds);
  const [beamOpen, setBeamOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [saveName, setSaveName] = useState<string | null>(null);
  const windowsShell = isDesktopShell() && isWindows();
  const running = useRunning();
  const viewingHistory = useViewingHistory();
  const hasHops = useHasHops();
  const traced = PathStore((s) => s.round > 0);
  const failed = PathStore((s) => s.error !== null);
  const allLost = PathStore((s) => s.hops.length > 0 && s.hops.every((h) => h.lossPct === 100));

  useEffect(() => {
    if (windowsShell) {
      checkIcmpFirewall().then(
        (ok) => setFwFlag(Boolean(ok)),
        () => undefined,
      );
    }
    return () => {
      // Leaving the page ends the trace.
      if (PathStore.getState().running) void PathStore.getState().stop();
    };
  }, [windowsShell]);

  const { outcome: saved, save } = useSave();
  const exportCsv = () =>
    save(() => {
      const s = PathStore.getState();
      return saveText(`mtr-${safeFileName(s.ran.target)}.csv`, hopsCsv(s.hops), {
        title: t("mtr.saveTitles.hops"),
        mime: "text/csv;charset=utf-8",
      });
    });

  // What went wrong with the last print or save to history, said on the page.
  const [notDone, setNotDone] = useState<{ key: string; name?: string; failure: unknown } | null>(null);
  const exportPdf = () => {
    setNotDone(null);
    printPage().catch((failure: unknown) => setNotDone({ key: "mtr.texts.printFailed", failure }));
  };

  const nameTrace = () => setSaveName(t("mtr.texts.traceNameDated", { target: PathStore.getState().ran.target, date: shortDate() }));

  return (
    <PageContainer width="wide">
      <PageHeader title={t("mtr.page.title")} description={t("mtr.page.description")} />
      <div className="mt-6 flex gap-6">
        <div className="flex min-w-0 flex-1 flex-col gap-5">
          <TraceForm windowsShell={windowsShell} onBeam={() => setBeamOpen((o) => !o)} onHistory={() => setHistoryOpen((o) => !o)} />

          {(running || traced || viewingHistory) && (
            <div className="flex flex-wrap items-center gap-3 text-sm print:block">
              <TraceStatus />{" "}
              {hasHops && (
                <div className="ml-auto flex flex-wrap gap-2 print:hidden">
                  {!viewingHistory && (
                    <Button variant="outline" size="sm" onClick={nameTrace}>
                      {t("mtr.toolbar.saveTrace")}
                    </Button>
                  )}
                  <Button variant="outline" size="sm" onClick={() => setBeamOpen(true)}>
                    <Share2 aria-hidden="true" />
                    {t("mtr.toolbar.beamTrace")}
                  </Button>
                  <Button variant="outline" size="sm" onClick={() => void exportCsv()}>
                    {t("mtr.toolbar.exportCsv")}
                  </Button>
                  <Button variant="outline" size="sm" onClick={exportPdf}>
                    {t("mtr.toolbar.exportPdf")}
                  </Button>
                </div>
              )}
            </div>
          )}
          <SaveNote outcome={saved} className="print:hidden" />
          {notDone && (
            <ErrorNote className="print:hidden" message={t(notDone.key, { name: notDone.name, reason: failureText(notDone.failure, t) })} />
          )}

          {saveName !== null && hasHops && !viewingHistory && (
            <form
              className="flex items-center gap-2 print:hidden"
              onSubmit={(e) => {
                e.preventDefault();
                const name = saveName.trim();
                if (!name) return;
                const failure = PathStore.getState().saveTrace(name);
                setNotDone(failure === null ? null : { key: "mtr.texts.traceNotSaved", name, failure });
                setSaveName(null);
              }}
            >
              <Input
                required
                aria-label={t("mtr.toolbar.traceNamePlaceholder")}
                placeholder={t("mtr.toolbar.traceNamePlaceholder")}
                value={saveName}
                onChange={(e) => setSaveName(e.target.value)}
              />
              <Button type="submit" size="sm">
                {t("mtr.toolbar.save")}
              </Button>
              <Button variant="ghost" size="sm" onClick={() => setSaveName(null)}>
                {t("mtr.toolbar.cancel")}
              </Button>
            </form>
          )}

          {viewingHistory && <HistoryBanner />}
          {failed && <TraceError />}
          {!running && allLost && <FirewallNote />}

          {!hasHops && !failed ? (
            <Card className="p-2">
              <EmptyState
                title={running ? t("mtr.emptyState.waitingTitle") : t("mtr.emptyState.readyTitle")}
                description={running ? t("mtr.emptyState.waitingDescription") : t("mtr.emptyState.readyDescription")}
                action={
                  !running && !viewingHistory ? (
                    <Button onClick={() => void PathStore.getState().start()}>
                      <Play aria-hidden="true" />
                      {t("mtr.emptyState.startTrace")}
                    </Button>
                  ) : undefined
                }
              />
            </Card>
          ) : hasHops ? (
            <>
              <PrintHeader />
              <ChartCard />
              <Hops />
              <p className="hidden text-xs print:block">{formatDateTime(new Date())}</p>
            </>
          ) : null}
        </div>
        {historyOpen && (
          <Suspense fallback={null}>
            <HistoryPanel onClose={() => setHistoryOpen(false)} />
          </Suspense>
        )}
      </div>
      {beamOpen && <Beam onClose={() => setBeamOpen(false)} />}
    </PageContainer>
  );
}

// Null when the rule is in place, else why not (kept as it came).
async function fixFirewall(): Promise<unknown> {
  try {
    await fixIcmpFirewall();
    const ok = await checkIcmpFirewall();
    if (!ok) return message("mtr.texts.firewallRuleMissing");
  } catch (e) {
    return e ?? String(e);
  }
  setFwFlag(true);
  return null;
}

function TraceForm({ windowsShell, onBeam, onHistory }: { windowsShell: boolean; onBeam: () => void; onHistory: () => void }) {
  const { t } = useTranslation("common");
  const { target, protocol, maxTtl, running, viewingHistory } = PathStore(
    useShallow((s) => ({ target: s.target, protocol: s.protocol, maxTtl: s.maxTtl, running: s.running, viewingHistory: s.viewingHistory })),
  );
  const [ttlText, setTtlText] = useState(String(maxTtl));
  // a saved trace brings its own TTL into the form
  useEffect(() => setTtlText((text) => (Number(text.trim()) === maxTtl ? text : String(maxTtl))), [maxTtl]);
  const ttlOk = wholeNumberIn(ttlText, 1, MAX_TTL);
  const locked = running || viewingHistory;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const store = PathStore.getState();
    if (store.running) return store.stop();
    if (windowsShell && readStored(FW_FLAG) !== "1") {
      const failure = await fixFirewall();
      if (failure !== null) {
        store.setError({ message: { firewallFailure: failure }, needsPrivilege: false });
        return;
      }
    }
    return store.start(false);
  };

  return (
    <Card className="p-5 print:hidden">
      {/* The fields keep a row of their own once the buttons no longer fit beside them, so
          translated buttons never squeeze the target field. */}
      <form onSubmit={submit} className="flex flex-wrap items-end gap-4">
        <div className="grid min-w-0 flex-[999_1_34rem] grid-cols-1 items-end gap-4 sm:grid-cols-[minmax(10rem,2fr)_minmax(6.5rem,1fr)_minmax(5rem,1fr)]">
          <Field label={t("mtr.form.targetLabel")}>
            <Input
              mono
              value={target}
              disabled={locked}
              placeholder={t("mtr.texts.targetPlaceholder")}
              onChange={(e) => PathStore.getState().setTarget(e.target.value)}
            />
          </Field>
          <Field label={t("mtr.form.protocolLabel")}>
            <Select value={protocol} disabled={locked} onChange={(e) => PathStore.getState().setProtocol(e.target.value as Protocol)}>
              <option value="icmp">ICMP</option>
              <option value="udp">UDP</option>
              <option value="tcp">TCP</option>
            </Select>
          </Field>
          <Field label={t("mtr.form.maxTtlLabel")} error={ttlOk ? null : t("mtr.form.maxTtlInvalid", { max: MAX_TTL })}>
            <Input
              mono
              inputMode="numeric"
              aria-invalid={!ttlOk}
              value={ttlText}
              disabled={locked}
              onChange={(e) => {
                setTtlText(e.target.value);
                if (wholeNumberIn(e.target.value, 1, MAX_TTL)) PathStore.getState().setMaxTtl(Number(e.target.value.trim()));
              }}
            />
          </Field>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" title={t("mtr.texts.beamTitle")} onClick={onBeam}>
            <Radio aria-hidden="true" />
            {t("mtr.buttons.beam")}
          </Button>
          <Button variant="outline" title={t("mtr.texts.historyTitle")} onClick={onHistory}>
            <History aria-hidden="true" />
            {t("mtr.buttons.history")}
          </Button>
          <Button type="submit" variant={running ? "destructive" : "primary"} disabled={viewingHistory || (!running && !ttlOk)}>
            {running ? <Square aria-hidden="true" /> : <Play aria-hidden="true" />}
            {running ? t("mtr.buttons.stop") : t("mtr.buttons.start")}
          </Button>
        </div>
      </form>
    </Card>
  );
}

function TraceStatus() {
  const { t } = useTranslation("common");
  const { running, viewingHistory, ran, targetIp } = PathStore(
    useShallow((s) => ({ running: s.running, viewingHistory: s.viewingHistory, ran: s.ran, targetIp: s.targetIp })),
  );
  // Words apart by spaces as well as by the row's gap: printed, the row is a line of text.
  return (
    <>
      <StatusDot status={running ? "live" : "idle"} pulse={running} />{" "}
      <span className="font-medium">
        {viewingHistory ? t("mtr.status.viewingHistory") : running ? t("mtr.status.tracing") : t("mtr.status.stopped")}
      </span>{" "}
      <span className="min-w-0 font-mono [overflow-wrap:anywhere]" data-testid="path-asked">
        {ran.target} · {ran.protocol.toUpperCase()}
      </span>{" "}
      {targetIp && <span className="font-mono text-on-surface-variant">{targetIp}</span>} <RoundCount />
    </>
  );
}

function RoundCount() {
  const { t } = useTranslation("common");
  const round = PathStore((s) => s.round);
  return <span className="text-on-surface-variant">{t("mtr.status.round", { n: round })}</span>;
}

function HistoryBanner() {
  const { t } = useTranslation("common");
  const { target, round } = PathStore(useShallow((s) => ({ target: s.ran.target, round: s.round })));
  return (
    <Card className="flex items-center gap-3 border-l-2 border-info/60 bg-info/5 p-4 print:hidden">
      <p className="flex-1 text-sm">{t("mtr.historyBanner.viewing", { target, round })}</p>
      <Button variant="outline" size="sm" onClick={() => PathStore.getState().closeHistory()}>
        {t("mtr.historyBanner.close")}
      </Button>
    </Card>
  );
}

function TraceError() {
  const { t } = useTranslation("common");
  const s = PathStore(useShallow((s) => ({ error: s.error, unprivileged: s.unprivileged, protocol: s.protocol })));
  if (!s.error) return null;
  const refused = icmpRefused(s);
  return (
    <Card role="alert" className="flex gap-3 border-l-2 border-warning/60 bg-warning/5 p-4">
      <ShieldAlert aria-hidden="true" className="size-5 shrink-0 text-warning" />
      <div className="flex flex-col gap-2 text-sm">
        <h3 className="font-semibold">{t("mtr.error.traceFailed")}</h3>
        <p>{traceFailureText(s.error.message, t)}</p>
        {s.error.needsPrivilege && (
          <>
            <p>
              {refused
                ? t("mtr.error.icmpRefused")
                : `${t("mtr.error.needsPrivilegePrefix")} ${isWindows() ? t("mtr.error.privilegeWindows") : t("mtr.error.privilegeUnix")}`}
            </p>
            <div className="flex flex-wrap gap-2">
              {!refused && (
                <Button size="sm" variant="outline" onClick={() => void PathStore.getState().start(true)}>
                  {t("mtr.error.tryUnprivileged")}
                </Button>
              )}
              {!isWindows() &&
                (["udp", "tcp"] as const).map((p) => (
                  <Button
                    key={p}
                    size="sm"
                    variant="outline"
                    onClick={() => {
                      PathStore.getState().setProtocol(p);
                      void PathStore.getState().start(true);
                    }}
                  >
                    {t(p === "udp" ? "mtr.error.tryUdp" : "mtr.error.tryTcp")}
                  </Button>
                ))}
            </div>
          </>
        )}
      </div>
    </Card>
  );
}

function FirewallNote() {
  const { t } = useTranslation("common");
  const [fwBusy, setFwBusy] = useState(false);
  const [fwNote, setFwNote] = useState<unknown>(null);
  return (
    <Card className="flex gap-3 border-l-2 border-warning/60 bg-warning/5 p-4">
      <Flame aria-hidden="true" className="size-5 shrink-0 text-warning" />
      <div className="flex flex-col gap-2 text-sm">
        <h3 className="font-semibold">{isWindows() ? t("mtr.firewall.windowsTitle") : t("mtr.firewall.unixTitle")}</h3>
        <p>{isWindows() ? t("mtr.firewall.windowsDescription") : t("mtr.firewall.unixDescription")}</p>
        {isWindows() && (
          <div className="flex items-center gap-3">
            <Button
              size="sm"
              loading={fwBusy}
              onClick={async () => {
                setFwBusy(true);
                setFwNote(null);
                const failure = await fixFirewall();
                setFwBusy(false);
                setFwNote(failure ?? message("mtr.firewall.ruleAdded"));
              }}
            >
              {fwBusy ? t("mtr.firewall.applying") : t("mtr.firewall.fixFirewall")}
            </Button>
            {fwNote !== null && <span>{failureText(fwNote, t)}</span>}
          </div>
        )}
      </div>
    </Card>
  );
}

/** The report's heading when printed; hidden on screen. */
function PrintHeader() {
  const { t } = useTranslation("common");
  const { ran, targetIp, round } = PathStore(useShallow((s) => ({ ran: s.ran, targetIp: s.targetIp, round: s.round })));
  return (
    <div className="hidden print:block">
      <h1 className="text-xl font-semibold">{t("mtr.print.reportTitle")}</h1>
      <p>{formatDateTime(new Date())}</p>
      <dl className="mt-2 grid grid-cols-4 gap-2 text-sm">
        <div>
          <dt>{t("mtr.print.targetHost")}</dt>
          <dd>{ran.target}</dd>
        </div>
        <div>
          <dt>{t("mtr.print.resolvedIp")}</dt>
          <dd>{targetIp ?? "—"}</dd>
        </div>
        <div>
          <dt>{t("mtr.print.protocol")}</dt>
          <dd>{ran.protocol.toUpperCase()}</dd>
        </div>
        <div>
          <dt>{t("mtr.print.roundsCompleted")}</dt>
          <dd>{round}</dd>
        </div>
      </dl>
      <h2 className="mt-4 font-semibold">{t("mtr.print.hopByHopAnalysis")}</h2>
    </div>
  );
}

const ChartCard = memo(function ChartCard() {
  const { t } = useTranslation("common");
  const history = PathStore((s) => s.history);
  return (
    <Card className="p-5">
      <div className="mb-2 flex items-center justify-between text-sm">
        <h2 className="font-semibold">{t("mtr.chart.destinationLatency")}</h2>
        <span className="text-on-surface-variant">{t("mtr.chart.lastNRounds", { count: history.length })}</span>
      </div>
      {history.length > 0 ? (
        <Suspense fallback={<div className="h-[220px]" />}>
          <LatencyChart points={history} />
        </Suspense>
      ) : (
        <p className="text-sm text-on-surface-variant italic">{t("mtr.chart.historicalUnavailable")}</p>
      )}
    </Card>
  );
});

const Hops = memo(function Hops() {
  const hops = PathStore((s) => s.hops);
  return (
    <Suspense fallback={null}>
      <HopTable hops={hops} />
    </Suspense>
  );
});

/** The beam dialog; open, it follows the shown trace, so a share sends the latest round. */
function Beam({ onClose }: { onClose: () => void }) {
  const { ran, targetIp, round, hops } = PathStore(useShallow((s) => ({ ran: s.ran, targetIp: s.targetIp, round: s.round, hops: s.hops })));
  const payload = useMemo(
    () => JSON.stringify({ target: ran.target, targetIp, protocol: ran.protocol, maxTtl: ran.maxTtl, round, hops }),
    [ran, targetIp, round, hops],
  );
  return (
    <Suspense fallback={null}>
      <BeamDialog
        type="diagnostics"
        payload={payload}
        onClose={onClose}
        onImport={(data) => {
          PathStore.getState().importTrace(data);
          onClose();
        }}
      />
    </Suspense>
  );
}
