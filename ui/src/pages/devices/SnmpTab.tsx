import { create } from "zustand";
import { Server } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { message } from "../../i18n/message";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input, onEnter } from "../../kit";
import { WindowedList } from "../../kit/WindowedList";
import { snmpGet, snmpWalk, type SnmpRow } from "./commands";
import { splitOids } from "./store";
import { hostRefusal } from "../../kit/hostName";

type Mode = "get" | "walk";

export const SNMP_QUICK_PICKS: ReadonlyArray<{ label: string; oid: string; mode: Mode }> = [
  { label: "System", oid: "1.3.6.1.2.1.1", mode: "walk" },
  { label: "Interfaces", oid: "1.3.6.1.2.1.2.2.1", mode: "walk" },
  { label: "sysDescr", oid: "1.3.6.1.2.1.1.1.0", mode: "get" },
  { label: "sysName", oid: "1.3.6.1.2.1.1.5.0", mode: "get" },
  { label: "sysUpTime", oid: "1.3.6.1.2.1.1.3.0", mode: "get" },
];

/** What the shown rows were asked for, as it was when the call started. */
export interface SnmpAsked {
  host: string;
  oid: string;
  mode: Mode;
}

interface SnmpForm {
  host: string;
  community: string;
  oid: string;
  rows: SnmpRow[] | null;
  ran: SnmpAsked | null;
  /** The failure as it came; worded when shown, in the language chosen then. */
  error: unknown;
  busy: Mode | null;
}

/** What the user typed and the last answer, kept while the program runs (the page may be left and shown again). */
export const SnmpStore = create<SnmpForm>(() => ({
  host: "",
  community: "public",
  oid: "1.3.6.1.2.1.1",
  rows: null,
  ran: null,
  error: null,
  busy: null,
}));

const setter =
  <K extends keyof SnmpForm>(key: K) =>
  (value: SnmpForm[K]) =>
    SnmpStore.setState({ [key]: value } as Pick<SnmpForm, K>);
const setHost = setter("host");
const setCommunity = setter("community");
const setOid = setter("oid");
const setError = setter("error");
const setBusy = setter("busy");

export function SnmpTab() {
  const { t } = useTranslation("common");
  const { host, community, oid, rows, ran, error: failure, busy } = SnmpStore();
  const error = useFailureText(failure);

  const run = async (mode: Mode, oidText = oid) => {
    const agent = host.trim();
    // An empty community gets no answer from an agent, only a time-out: refused here, in words.
    const bad = !agent
      ? message("devices.snmp.enterIpError")
      : (hostRefusal(agent) ?? (community.trim() ? null : message("devices.snmp.communityError")));
    if (bad) {
      // The last rows stay, named by their own run; with none there is no run to name.
      SnmpStore.setState((s) => ({ error: bad, ran: s.rows ? s.ran : null }));
      return;
    }
    const asked: SnmpAsked = { host: agent, oid: oidText.trim(), mode };
    setBusy(mode);
    setError(null);
    try {
      const result =
        mode === "walk"
          ? await snmpWalk({ host: agent, community, oid: asked.oid })
          : await snmpGet({ host: agent, community, oids: splitOids(oidText) });
      SnmpStore.setState({ rows: result, ran: asked });
    } catch (e) {
      SnmpStore.setState({ error: e ?? String(e), rows: null, ran: asked });
    } finally {
      setBusy(null);
    }
  };
  // Enter runs the highlighted action, Walk; Get is the grey one beside it.
  const walkOnEnter = onEnter(() => busy === null && void run("walk"));

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-4 p-5">
        <div className="grid gap-4 md:grid-cols-3">
          <Field label={t("devices.snmp.agentLabel")} hint={t("devices.snmp.agentHint")}>
            <Input mono placeholder="192.168.1.1" value={host} onChange={(e) => setHost(e.target.value)} onKeyDown={walkOnEnter} />
          </Field>
          <Field label={t("devices.snmp.communityLabel")} hint={t("devices.snmp.communityHint")}>
            <Input mono placeholder="public" value={community} onChange={(e) => setCommunity(e.target.value)} onKeyDown={walkOnEnter} />
          </Field>
          <Field label={t("devices.snmp.oidLabel")} hint={t("devices.snmp.oidHint")}>
            <Input mono placeholder="1.3.6.1.2.1.1" value={oid} onChange={(e) => setOid(e.target.value)} onKeyDown={walkOnEnter} />
          </Field>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <span className="eyebrow">{t("devices.snmp.quickPick")}</span>
          {SNMP_QUICK_PICKS.map((q) => (
            <Button
              key={q.label}
              size="sm"
              variant="outline"
              disabled={busy !== null}
              onClick={() => {
                setOid(q.oid);
                void run(q.mode, q.oid);
              }}
            >
              {q.label}
            </Button>
          ))}
          <div className="ml-auto flex gap-2">
            <Button variant="secondary" loading={busy === "get"} disabled={busy !== null} onClick={() => void run("get")}>
              {t("devices.snmp.getButton")}
            </Button>
            <Button loading={busy === "walk"} disabled={busy !== null} onClick={() => void run("walk")}>
              {t("devices.snmp.walkButton")}
            </Button>
          </div>
        </div>
      </Card>
      {error && !rows && ran && <SnmpAskedLine asked={ran} />}
      {error && <ErrorNote message={error} />}
      {rows && rows.length === 0 && (
        <Card className="flex flex-col items-center pt-5">
          {ran && <SnmpAskedLine asked={ran} />}
          <EmptyState icon={Server} title={t("devices.snmp.noValuesTitle")} description={t("devices.snmp.noValuesDescription")} />
        </Card>
      )}
      {rows && rows.length > 0 && (
        <Card className="flex flex-col gap-3 p-5">
          <div className="flex items-center gap-2 text-sm">
            <Badge variant="success">{t("devices.snmp.varsCount", { count: rows.length })}</Badge>
            <span className="min-w-0 text-on-surface-variant [overflow-wrap:anywhere]">
              {t("devices.snmp.fromHost", { host: ran?.host ?? "" })}
            </span>
          </div>
          {rows.at(-1)?.truncated === true && (
            <p role="status" className="text-sm text-warning">
              {t("devices.snmp.truncatedNote", { limit: rows.length })}
            </p>
          )}
          <SnmpTable rows={rows} />
        </Card>
      )}
      {!rows && !error && busy === null && (
        <Card>
          <EmptyState icon={Server} title={t("devices.snmp.idleTitle")} description={t("devices.snmp.idleDescription")} />
        </Card>
      )}
    </div>
  );
}

/** The agent, OID and kind of call a shown answer or failure came from. */
function SnmpAskedLine({ asked }: { asked: SnmpAsked }) {
  const { t } = useTranslation("common");
  return (
    <p className="min-w-0 font-mono text-sm font-semibold [overflow-wrap:anywhere]" data-testid="snmp-asked">
      {t(asked.mode === "walk" ? "devices.snmp.ranWalk" : "devices.snmp.ranGet", { oid: asked.oid, host: asked.host })}
    </p>
  );
}

// Four columns that share the card's width: a long OID or value wraps in its own column
// (its whole text also in the cell's title), never pushing the others off screen.
const COLUMNS = "grid grid-cols-[minmax(0,4fr)_minmax(0,2fr)_minmax(0,1.4fr)_minmax(0,4fr)] gap-x-2";

/** The rows of a get or walk; only those in view are drawn, so thousands of rows keep the page quick. */
function SnmpTable({ rows }: { rows: SnmpRow[] }) {
  const { t } = useTranslation("common");
  return (
    <div role="table" aria-rowcount={rows.length + 1} className="text-left text-sm" data-testid="snmp-table">
      <div role="row" className={`${COLUMNS} eyebrow border-b border-border/40`}>
        <span role="columnheader" className="p-2">
          {t("devices.snmp.colOid")}
        </span>
        <span role="columnheader" className="p-2">
          {t("devices.snmp.colName")}
        </span>
        <span role="columnheader" className="p-2">
          {t("devices.snmp.colType")}
        </span>
        <span role="columnheader" className="p-2">
          {t("devices.snmp.colValue")}
        </span>
      </div>
      <WindowedList
        count={rows.length}
        rowKey={(i) => rows[i].oid}
        estimate={37}
        className="max-h-[32rem]"
        renderRow={(i) => {
          const r = rows[i];
          const value = r.value === "" ? "—" : r.value;
          return (
            <div role="row" className={`${COLUMNS} border-b border-border/40`}>
              <span role="cell" title={r.oid} className="p-2 font-mono break-all">
                {r.oid}
              </span>
              <span role="cell" title={r.name ?? undefined} className="p-2 break-all">
                {r.name ?? "—"}
              </span>
              <span role="cell" className="min-w-0 p-2">
                <Badge variant="secondary" className="max-w-full truncate" title={r.type}>
                  {r.type}
                </Badge>
              </span>
              <span role="cell" title={value} className="p-2 font-mono break-all">
                {value}
              </span>
            </div>
          );
        }}
      />
    </div>
  );
}
