import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { DoorOpen, Network, Radar } from "lucide-react";
import { isDesktopShell } from "../../lib/bridge";
import { listInterfaces } from "../../lib/stores/interfaces";
import { subnetSweep, type SweptHost } from "../../features/sweep/commands";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input, TableCard, keptValue, onEnter, useKept, useRun } from "../../kit";
import { RunNote } from "../../features/runs/RunNote";
import { DEFAULT_CIDR, DEFAULT_SWEEP_PORTS, defaultSweepCidr, parsePorts, sweepExpectMs, sweepHostCount } from "./helpers";
import { useOuiVersion, vendorOf } from "./useVendor";
import { useFailureText } from "../../i18n/failure";
import { message } from "../../i18n/message";

const CIDR_KEY = "lanscan.sweep.cidr";

/** What a sweep was asked, as it was when it started. */
interface Swept {
  cidr: string;
  ports: number[];
}

export function SweepTab() {
  const { t } = useTranslation("common");
  useOuiVersion();
  const [cidr, setCidr] = useKept(CIDR_KEY, DEFAULT_CIDR);
  const [ports, setPorts] = useKept("lanscan.sweep.ports", "");
  // A new sweep takes the last one's rows off screen: they belong to the block swept then.
  const { result: hosts, failure, busy, run, refuse, ran, asking, since } = useRun<SweptHost[], Swept>("lanscan.sweep", { fresh: true });
  const error = useFailureText(failure);
  // A failure with no rows is the failure of the run `ran` names; with rows it is a refused value.
  const failedRun = error && !hosts && ran ? ran : null;

  useEffect(() => {
    if (!isDesktopShell()) return;
    let open = true;
    listInterfaces()
      .then((list) => {
        // Only a block the user has not typed over yet follows the interfaces.
        const block = open && keptValue(CIDR_KEY, DEFAULT_CIDR) === DEFAULT_CIDR ? defaultSweepCidr(list) : null;
        if (block) setCidr(block);
      })
      .catch(() => {});
    return () => {
      open = false;
    };
  }, []);

  const sweptText = (swept: Swept) =>
    t("lanscan.sweep.coversBlock", { cidr: swept.cidr, ports: (swept.ports.length > 0 ? swept.ports : DEFAULT_SWEEP_PORTS).join(", ") });

  const sweep = async () => {
    if (busy) return;
    const list = parsePorts(ports);
    // Refused before anything is sent: a port the field cannot take is never swapped for the defaults.
    if (list instanceof Error) return refuse(list);
    // A blank block is this host's /24, as the hint says; the back end takes only a block.
    let block = cidr.trim();
    if (!block) {
      try {
        block = defaultSweepCidr(await listInterfaces()) ?? "";
      } catch (e) {
        return refuse(e);
      }
      if (!block) return refuse(message("lanscan.sweep.noLocalBlock"));
    }
    void run(() => subnetSweep({ cidr: block, ports: list }), { cidr: block, ports: list });
  };
  const onKey = onEnter(sweep);

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-wrap items-end gap-4 p-5">
        <Field label={t("lanscan.sweep.cidrLabel")} hint={t("lanscan.sweep.cidrHint")} className="min-w-[16rem] flex-1">
          <Input mono value={cidr} placeholder="192.168.1.0/24" onChange={(e) => setCidr(e.target.value)} onKeyDown={onKey} />
        </Field>
        <Field label={t("lanscan.sweep.portsLabel")} hint={t("lanscan.sweep.portsHint")} className="min-w-[14rem] flex-1">
          <Input mono value={ports} placeholder="22,80,443" onChange={(e) => setPorts(e.target.value)} onKeyDown={onKey} />
        </Field>
        <Button onClick={sweep} loading={busy} className="mb-5">
          {!busy && <Radar aria-hidden="true" />}
          {t("lanscan.sweep.sweepButton")}
        </Button>
      </Card>
      {error && <ErrorNote message={failedRun ? t("lanscan.sweep.failedIn", { cidr: sweptText(failedRun), reason: error }) : error} />}
      {busy && asking && <SweepNote asked={asking} since={since} />}
      {hosts && hosts.length === 0 && (
        <Card>
          <EmptyState
            icon={Network}
            title={t("lanscan.sweep.noHostsIn", { cidr: ran ? sweptText(ran) : "" })}
            description={t("lanscan.sweep.noHostsDescription")}
          />
        </Card>
      )}
      {hosts && hosts.length > 0 && (
        <TableCard
          summaryClassName="flex items-center gap-3"
          summary={
            <>
              <Badge variant="success">{t("lanscan.sweep.hostsBadge", { count: hosts.length })}</Badge>
              <span className="text-sm text-on-surface-variant">
                {t("lanscan.sweep.hostsAlive", { cidr: ran?.cidr ?? "", count: hosts.length })}
              </span>
            </>
          }
          columns={[
            t("lanscan.sweep.tableIp"),
            t("lanscan.sweep.tableHostname"),
            t("lanscan.sweep.tableMac"),
            t("lanscan.sweep.tableVendor"),
            t("lanscan.sweep.tableOpenPorts"),
          ]}
        >
          {hosts.map((h) => (
            <tr key={h.ip} className="border-b border-border/40 last:border-0">
              <td className="px-5 py-2 font-mono">{h.ip}</td>
              <td className="px-3 py-2">{h.hostname || "—"}</td>
              <td className="px-3 py-2 font-mono">{h.mac || "—"}</td>
              <td className="px-3 py-2">{vendorOf(h.mac) ?? "—"}</td>
              <td className="px-5 py-2">
                {h.openPorts?.length ? (
                  <span className="flex flex-wrap gap-1">
                    {h.openPorts.map((p) => (
                      <Badge key={p} variant="secondary" className="font-mono">
                        <DoorOpen className="size-3" aria-hidden="true" />
                        {p}
                      </Badge>
                    ))}
                  </span>
                ) : (
                  "—"
                )}
              </td>
            </tr>
          ))}
        </TableCard>
      )}
      {!hosts && !error && !busy && (
        <Card>
          <EmptyState icon={Network} title={t("lanscan.sweep.idleTitle")} description={t("lanscan.sweep.idleDescription")} />
        </Card>
      )}
    </div>
  );
}

/** A sweep sends no progress: how long it has run, the block and ports it probes, and its longest time. */
function SweepNote({ asked, since }: { asked: Swept; since: number | null }) {
  const { t } = useTranslation("common");
  const hosts = sweepHostCount(asked.cidr);
  const ports = asked.ports.length > 0 ? asked.ports : DEFAULT_SWEEP_PORTS;
  return (
    <RunNote
      title={t("lanscan.sweep.sweepingTitle")}
      since={since}
      icon={<Radar className="size-4 shrink-0 animate-pulse text-primary" aria-hidden="true" />}
      covers={
        hosts === null
          ? t("lanscan.sweep.coversBlock", { cidr: asked.cidr, ports: ports.join(", ") })
          : t("lanscan.sweep.covers", { count: hosts, cidr: asked.cidr, ports: ports.join(", ") })
      }
      expectMs={hosts === null ? undefined : sweepExpectMs(hosts, ports.length)}
    />
  );
}
