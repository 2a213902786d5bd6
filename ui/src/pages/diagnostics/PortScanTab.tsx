import { DoorClosed, DoorOpen, ScanLine, ShieldX } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { RunNote } from "../../features/runs/RunNote";
import { onEnter } from "./common";
import { hostRefusal } from "../../kit/hostName";
import { parsePortsSpec, portScan, type PortResult } from "./commands";
import { portRanges } from "./format";
import { useFailureText } from "../../i18n/failure";

export const COMMON_PORTS = "21,22,23,25,53,80,110,143,443,445,587,993,995,3306,3389,5432,8080,8443";
// Loopback always permits a scan; the user types the host they are allowed to probe.
const DEFAULT_TARGET = "127.0.0.1";

// Each port waits this long for an answer; the back end probes this many at once.
const CONNECT_MS = 800;
const PORTS_AT_ONCE = 100;

/** What a scan was asked, as it was when it started. */
interface Asked {
  target: string;
  spec: string;
}

export function PortScanTab() {
  const { t } = useTranslation("common");
  const [target, setTarget] = useKept("diagnostics.ports.target", DEFAULT_TARGET);
  const [spec, setSpec] = useKept("diagnostics.ports.spec", "22,80,443");
  const [counted, setCounted] = useKept<number | null>("diagnostics.ports.counted", null);
  // A new scan takes the last one off screen: its rows belong to the host scanned then.
  const {
    result: rows,
    failure,
    busy: loading,
    run,
    refuse,
    ran,
    asking,
    since,
  } = useRun<PortResult[], Asked>("diagnostics.ports", { fresh: true });
  const error = useFailureText(failure);
  const p = "diagnostics.portScan.";

  const scan = () => {
    const asked = { target: target.trim(), spec: spec.trim() };
    const bad = asked.target ? hostRefusal(asked.target, { zone: true }) : new Error("Enter a target host or IP");
    if (bad) return refuse(bad);
    setCounted(null);
    return run(async () => {
      const ports = await parsePortsSpec({ spec });
      setCounted(ports.length);
      return portScan({ target, ports, timeoutMs: CONNECT_MS });
    }, asked);
  };
  const open = rows?.filter((r) => r.state === "open") ?? [];
  const closed = rows?.filter((r) => r.state === "closed").map((r) => r.port) ?? [];
  const filtered = rows?.filter((r) => r.state !== "open" && r.state !== "closed").map((r) => r.port) ?? [];

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[1fr_1fr_auto]">
        <Field label={t(`${p}targetLabel`)}>
          <Input
            mono
            placeholder="192.168.1.1 · printer.local"
            value={target}
            onChange={(e) => setTarget(e.target.value)}
            onKeyDown={onEnter(scan)}
          />
        </Field>
        <Field label={t(`${p}portsLabel`)}>
          <div className="flex flex-wrap gap-2">
            <Input
              mono
              className="min-w-[16ch] flex-1 basis-0"
              placeholder="22,80,443 or 1-1024"
              value={spec}
              onChange={(e) => setSpec(e.target.value)}
              onKeyDown={onEnter(scan)}
            />
            <Button variant="outline" onClick={() => setSpec(COMMON_PORTS)}>
              {t(`${p}commonPortsButton`)}
            </Button>
          </div>
        </Field>
        <Button loading={loading} onClick={() => void scan()}>
          {t(`${p}scanButton`)}
        </Button>
        <p className="text-xs text-muted-foreground md:col-span-3">{t(`${p}portsHint`)}</p>
      </Card>
      {error && <ErrorNote message={error} />}
      {loading && asking && (
        <RunNote
          title={t(`${p}scanningTitle`, { target: asking.target })}
          since={since}
          icon={<ScanLine className="size-4 shrink-0 animate-pulse text-primary" aria-hidden="true" />}
          covers={counted === null ? asking.spec : t(`${p}covers`, { count: counted, spec: asking.spec })}
          expectMs={counted === null ? undefined : Math.ceil(counted / PORTS_AT_ONCE) * CONNECT_MS}
        />
      )}
      {rows && rows.length === 0 && (
        <Card>
          <EmptyState icon={ScanLine} title={t(`${p}nothingScannedTitle`)} />
        </Card>
      )}
      {ran && rows && rows.length > 0 && (
        <Card className="flex flex-col gap-4 p-5" data-testid="port-scan-result">
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <span className="font-mono font-semibold [overflow-wrap:anywhere]">{ran.target}</span>
            <Badge variant={open.length > 0 ? "success" : "secondary"}>{t(`${p}openCount`, { count: open.length })}</Badge>
            <Badge variant="secondary">{t(`${p}closedCount`, { count: closed.length })}</Badge>
            <Badge variant={filtered.length > 0 ? "warning" : "secondary"}>{t(`${p}filteredCount`, { count: filtered.length })}</Badge>
            <span className="text-muted-foreground">{t(`${p}portsProbed`, { count: rows.length })}</span>
          </div>
          {open.length > 0 && (
            <ul className="grid grid-cols-2 gap-2 sm:grid-cols-4 lg:grid-cols-6">
              {open.map((r, i) => (
                <li key={`${r.port}-${i}`} data-state="open" className="flex items-center gap-2 rounded-lg bg-success/10 px-3 py-2 text-sm">
                  <DoorOpen className="size-4 shrink-0 text-success" role="img" aria-label={t(`${p}states.open`)} />
                  <span className="font-mono font-bold">{r.port}</span>
                  {r.service && <span className="truncate text-xs text-muted-foreground">{r.service}</span>}
                </li>
              ))}
            </ul>
          )}
          <PortGroup state="closed" ports={closed} hint={t(`${p}closedHint`)} label={t(`${p}states.closed`)} />
          <PortGroup state="filtered" ports={filtered} hint={t(`${p}filteredHint`)} label={t(`${p}states.filtered`)} />
        </Card>
      )}
      {!rows && !error && !loading && (
        <Card>
          <EmptyState icon={ScanLine} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
        </Card>
      )}
    </div>
  );
}

/** Ports that did not answer alike, as one compact line of runs. */
function PortGroup({ state, ports, label, hint }: { state: "closed" | "filtered"; ports: number[]; label: string; hint: string }) {
  if (ports.length === 0) return null;
  const Icon = state === "closed" ? DoorClosed : ShieldX;
  return (
    <div data-state={state} className="flex items-start gap-2 text-sm">
      <Icon
        className={state === "closed" ? "mt-0.5 size-4 shrink-0 text-muted-foreground" : "mt-0.5 size-4 shrink-0 text-warning"}
        role="img"
        aria-label={label}
      />
      <div className="min-w-0">
        <span className="font-medium">{label}</span>
        <span className="text-xs text-muted-foreground"> · {hint}</span>
        <p className="font-mono text-xs break-words text-on-surface-variant">{portRanges(ports)}</p>
      </div>
    </div>
  );
}
