import { lazy, Suspense, useEffect, useState, type FormEvent } from "react";
import { Flame, History, Play, Radio, Share2, ShieldAlert, Square } from "lucide-react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { message, type Translate } from "../../i18n/message";
import { errorText, isDesktopShell, safeFileName } from "../../lib/bridge";
import { checkIcmpFirewall, fixIcmpFirewall } from "./commands";
import { printPage, saveText } from "../../lib/files";
import { readStored } from "../../lib/storage";
import { Button, Card, EmptyState, Field, Input, PageContainer, PageHeader, Select, StatusDot, wholeNumberIn } from "../../kit";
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

export default function MtrPage() {
  const { t } = useTranslation("common");
  const s = PathStore();
  useDrawsStreams(mtrRounds);
  const [beamOpen, setBeamOpen] = useState(false);
  const [ttlText, setTtlText] = useState(String(s.maxTtl));
  // a saved trace brings its own TTL into the form
  useEffect(() => setTtlText((text) => (Number(text.trim()) === s.maxTtl ? text : String(s.maxTtl))), [s.maxTtl]);
  const ttlOk = wholeNumberIn(ttlText, 1, MAX_TTL);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [saveName, setSaveName] = useState<string | null>(null);
  const [fwBusy, setFwBusy] = useState(false);
  const [fwNote, setFwNote] = useState<unknown>(null);
  const windowsShell = isDesktopShell() && isWindows();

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

  // Null when the rule is in place, else why not (kept as it came).
  const fixFirewall = async (): Promise<unknown> => {
    try {
      await fixIcmpFirewall();
      const ok = await checkIcmpFirewall();
      if (!ok) return message("mtr.texts.firewallRuleMissing");
    } catch (e) {
      return e ?? String(e);
    }
    setFwFlag(true);
    return null;
  };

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

  const { outcome: saved, save } = useSave();
  const exportCsv = () =>
    save(() =>
      saveText(`mtr-${safeFileName(s.ran.target)}.csv`, hopsCsv(s.hops), {
        title: t("mtr.saveTitles.hops"),
        mime: "text/csv;charset=utf-8",
      }),
    );

  const exportPdf = () => {
    printPage().catch((err) => console.warn("print failed:", errorText(err)));
  };

  const locked = s.running || s.viewingHistory;
  const hasHops = s.hops.length > 0;
  const allLost = hasHops && s.hops.every((h) => h.lossPct === 100);
  const defaultName = () => t("mtr.texts.traceNameDated", { target: s.ran.target, date: shortDate() });
  const beamPayload = JSON.stringify({
    target: s.ran.target,
    targetIp: s.targetIp,
    protocol: s.ran.protocol,
    maxTtl: s.ran.maxTtl,
    round: s.round,
    hops: s.hops,
  });

  return (
    <PageContainer width="wide">
      <PageHeader title={t("mtr.page.title")} description={t("mtr.page.description")} />
      <div className="mt-6 flex gap-6">
        <div className="flex min-w-0 flex-1 flex-col gap-5">
          <Card className="p-5 print:hidden">
            {/* The fields keep a row of their own once the buttons no longer fit beside them, so
                translated buttons never squeeze the target field. */}
            <form onSubmit={submit} className="flex flex-wrap items-end gap-4">
              <div className="grid min-w-0 flex-[999_1_34rem] grid-cols-1 items-end gap-4 sm:grid-cols-[minmax(10rem,2fr)_minmax(6.5rem,1fr)_minmax(5rem,1fr)]">
                <Field label={t("mtr.form.targetLabel")}>
                  <Input
                    mono
                    value={s.target}
                    disabled={locked}
                    placeholder={t("mtr.texts.targetPlaceholder")}
                    onChange={(e) => s.setTarget(e.target.value)}
                  />
                </Field>
                <Field label={t("mtr.form.protocolLabel")}>
                  <Select value={s.protocol} disabled={locked} onChange={(e) => s.setProtocol(e.target.value as Protocol)}>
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
                      if (wholeNumberIn(e.target.value, 1, MAX_TTL)) s.setMaxTtl(Number(e.target.value.trim()));
                    }}
                  />
                </Field>
              </div>
              <div className="flex flex-wrap gap-2">
                <Button variant="outline" title={t("mtr.texts.beamTitle")} onClick={() => setBeamOpen((o) => !o)}>
                  <Radio aria-hidden="true" />
                  {t("mtr.buttons.beam")}
                </Button>
                <Button variant="outline" title={t("mtr.texts.historyTitle")} onClick={() => setHistoryOpen((o) => !o)}>
                  <History aria-hidden="true" />
                  {t("mtr.buttons.history")}
                </Button>
                <Button type="submit" variant={s.running ? "destructive" : "primary"} disabled={s.viewingHistory || (!s.running && !ttlOk)}>
                  {s.running ? <Square aria-hidden="true" /> : <Play aria-hidden="true" />}
                  {s.running ? t("mtr.buttons.stop") : t("mtr.buttons.start")}
                </Button>
              </div>
            </form>
          </Card>

          {(s.running || s.round > 0 || s.viewingHistory) && (
            <div className="flex flex-wrap items-center gap-3 text-sm">
              <StatusDot status={s.running ? "live" : "idle"} pulse={s.running} />
              <span className="font-medium">
                {s.viewingHistory ? t("mtr.status.viewingHistory") : s.running ? t("mtr.status.tracing") : t("mtr.status.stopped")}
              </span>
              <span className="min-w-0 font-mono [overflow-wrap:anywhere]" data-testid="path-asked">
                {s.ran.target} · {s.ran.protocol.toUpperCase()}
              </span>
              {s.targetIp && <span className="font-mono text-on-surface-variant">{s.targetIp}</span>}
              <span className="text-on-surface-variant">{t("mtr.status.round", { n: s.round })}</span>
              {hasHops && (
                <div className="ml-auto flex flex-wrap gap-2 print:hidden">
                  {!s.viewingHistory && (
                    <Button variant="outline" size="sm" onClick={() => setSaveName(defaultName())}>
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

          {saveName !== null && hasHops && !s.viewingHistory && (
            <form
              className="flex items-center gap-2 print:hidden"
              onSubmit={(e) => {
                e.preventDefault();
                const name = saveName.trim();
                if (!name) return;
                s.saveTrace(name);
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

          {s.viewingHistory && (
            <Card className="flex items-center gap-3 border-l-2 border-info/60 bg-info/5 p-4 print:hidden">
              <p className="flex-1 text-sm">{t("mtr.historyBanner.viewing", { target: s.ran.target, round: s.round })}</p>
              <Button variant="outline" size="sm" onClick={s.closeHistory}>
                {t("mtr.historyBanner.close")}
              </Button>
            </Card>
          )}

          {s.error && (
            <Card role="alert" className="flex gap-3 border-l-2 border-warning/60 bg-warning/5 p-4">
              <ShieldAlert aria-hidden="true" className="size-5 shrink-0 text-warning" />
              <div className="flex flex-col gap-2 text-sm">
                <h3 className="font-semibold">{t("mtr.error.traceFailed")}</h3>
                <p>{traceFailureText(s.error.message, t)}</p>
                {s.error.needsPrivilege && (
                  <>
                    <p>
                      {icmpRefused(s)
                        ? t("mtr.error.icmpRefused")
                        : `${t("mtr.error.needsPrivilegePrefix")} ${
                            isWindows() ? t("mtr.error.privilegeWindows") : t("mtr.error.privilegeUnix")
                          }`}
                    </p>
                    <div className="flex flex-wrap gap-2">
                      {!icmpRefused(s) && (
                        <Button size="sm" variant="outline" onClick={() => void s.start(true)}>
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
                              s.setProtocol(p);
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
          )}

          {!s.running && allLost && (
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
          )}

          {!hasHops && !s.error ? (
            <Card className="p-2">
              <EmptyState
                title={s.running ? t("mtr.emptyState.waitingTitle") : t("mtr.emptyState.readyTitle")}
                description={s.running ? t("mtr.emptyState.waitingDescription") : t("mtr.emptyState.readyDescription")}
                action={
                  !s.running && !s.viewingHistory ? (
                    <Button onClick={() => void s.start()}>
                      <Play aria-hidden="true" />
                      {t("mtr.emptyState.startTrace")}
                    </Button>
                  ) : undefined
                }
              />
            </Card>
          ) : hasHops ? (
            <>
              <div className="hidden print:block">
                <h1 className="text-xl font-semibold">{t("mtr.print.reportTitle")}</h1>
                <p>{formatDateTime(new Date())}</p>
                <dl className="mt-2 grid grid-cols-4 gap-2 text-sm">
                  <div>
                    <dt>{t("mtr.print.targetHost")}</dt>
                    <dd>{s.ran.target}</dd>
                  </div>
                  <div>
                    <dt>{t("mtr.print.resolvedIp")}</dt>
                    <dd>{s.targetIp ?? "—"}</dd>
                  </div>
                  <div>
                    <dt>{t("mtr.print.protocol")}</dt>
                    <dd>{s.ran.protocol.toUpperCase()}</dd>
                  </div>
                  <div>
                    <dt>{t("mtr.print.roundsCompleted")}</dt>
                    <dd>{s.round}</dd>
                  </div>
                </dl>
                <h2 className="mt-4 font-semibold">{t("mtr.print.hopByHopAnalysis")}</h2>
              </div>
              <Card className="p-5">
                <div className="mb-2 flex items-center justify-between text-sm">
                  <h2 className="font-semibold">{t("mtr.chart.destinationLatency")}</h2>
                  <span className="text-on-surface-variant">{t("mtr.chart.lastNRounds", { count: s.history.length })}</span>
                </div>
                {s.history.length > 0 ? (
                  <Suspense fallback={<div className="h-[220px]" />}>
                    <LatencyChart points={s.history} />
                  </Suspense>
                ) : (
                  <p className="text-sm text-on-surface-variant italic">{t("mtr.chart.historicalUnavailable")}</p>
                )}
              </Card>
              <Suspense fallback={null}>
                <HopTable hops={s.hops} />
              </Suspense>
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
      {beamOpen && (
        <Suspense fallback={null}>
          <BeamDialog
            type="diagnostics"
            payload={beamPayload}
            onClose={() => setBeamOpen(false)}
            onImport={(data) => {
              s.importTrace(data);
              setBeamOpen(false);
            }}
          />
        </Suspense>
      )}
    </PageContainer>
  );
}
