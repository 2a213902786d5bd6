import { DoorClosed, DoorOpen, ScanLine } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input, classNames, useKept, useRun } from "../../kit";
import { onEnter } from "./common";
import { parsePortsSpec, portScan, type PortResult } from "./commands";

export const COMMON_PORTS = "21,22,23,25,53,80,110,143,443,445,587,993,995,3306,3389,5432,8080,8443";
// Loopback always permits a scan; the user types the host they are allowed to probe.
const DEFAULT_TARGET = "127.0.0.1";

export function PortScanTab() {
  const { t } = useTranslation("common");
  const [target, setTarget] = useKept("diagnostics.ports.target", DEFAULT_TARGET);
  const [spec, setSpec] = useKept("diagnostics.ports.spec", "22,80,443");
  const { result: results, error, busy: loading, run } = useRun<PortResult[]>(errorText, "diagnostics.ports");
  const p = "diagnostics.portScan.";

  const scan = () => run(async () => portScan({ target, ports: await parsePortsSpec({ spec }), timeoutMs: 800 }));
  const open = results?.filter((r) => r.open).length ?? 0;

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
          <div className="flex gap-2">
            <Input
              mono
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
      {results && results.length === 0 && (
        <Card>
          <EmptyState icon={ScanLine} title={t(`${p}nothingScannedTitle`)} />
        </Card>
      )}
      {results && results.length > 0 && (
        <Card className="flex flex-col gap-3 p-5">
          <div className="flex items-center gap-3 text-sm">
            <Badge variant={open > 0 ? "success" : "secondary"}>{t(`${p}openCount`, { count: open })}</Badge>
            <span className="text-muted-foreground">{t(`${p}portsProbed`, { count: results.length })}</span>
          </div>
          <ul className="grid grid-cols-2 gap-2 sm:grid-cols-4 lg:grid-cols-6">
            {results.map((r) => (
              <li
                key={r.port}
                data-open={r.open}
                className={classNames(
                  "flex items-center gap-2 rounded-lg px-3 py-2 text-sm",
                  r.open ? "bg-success/10" : "bg-surface-container",
                )}
              >
                {r.open ? (
                  <DoorOpen className="size-4 text-success" aria-label="open" />
                ) : (
                  <DoorClosed className="size-4 text-muted-foreground" aria-label="closed" />
                )}
                <span className={classNames("font-mono", r.open && "font-bold")}>{r.port}</span>
                {r.service && <span className="truncate text-xs text-muted-foreground">{r.service}</span>}
              </li>
            ))}
          </ul>
        </Card>
      )}
      {!results && !error && (
        <Card>
          <EmptyState icon={ScanLine} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
        </Card>
      )}
    </div>
  );
}
