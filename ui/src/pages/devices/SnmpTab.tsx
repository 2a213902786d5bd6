import { type KeyboardEvent } from "react";
import { create } from "zustand";
import { Server } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useFailureText } from "../../i18n/failure";
import { message } from "../../i18n/message";
import { Badge, Button, Card, EmptyState, ErrorNote, Field, Input } from "../../kit";
import { snmpGet, snmpWalk, type SnmpRow } from "./commands";
import { splitOids } from "./store";

type Mode = "get" | "walk";

export const SNMP_QUICK_PICKS: ReadonlyArray<{ label: string; oid: string; mode: Mode }> = [
  { label: "System", oid: "1.3.6.1.2.1.1", mode: "walk" },
  { label: "Interfaces", oid: "1.3.6.1.2.1.2.2.1", mode: "walk" },
  { label: "sysDescr", oid: "1.3.6.1.2.1.1.1.0", mode: "get" },
  { label: "sysName", oid: "1.3.6.1.2.1.1.5.0", mode: "get" },
  { label: "sysUpTime", oid: "1.3.6.1.2.1.1.3.0", mode: "get" },
];

interface SnmpForm {
  host: string;
  community: string;
  oid: string;
  rows: SnmpRow[] | null;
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
const setRows = setter("rows");
const setError = setter("error");
const setBusy = setter("busy");

export function SnmpTab() {
  const { t } = useTranslation("common");
  const { host, community, oid, rows, error: failure, busy } = SnmpStore();
  const error = useFailureText(failure);

  const run = async (mode: Mode, oidText = oid) => {
    const agent = host.trim();
    if (!agent) {
      setError(message("devices.snmp.enterIpError"));
      return;
    }
    setBusy(mode);
    setError(null);
    try {
      const result =
        mode === "walk"
          ? await snmpWalk({ host: agent, community, oid: oidText.trim() })
          : await snmpGet({ host: agent, community, oids: splitOids(oidText) });
      setRows(result);
    } catch (e) {
      setError(e ?? String(e));
      setRows(null);
    } finally {
      setBusy(null);
    }
  };
  const onEnter = (mode: Mode) => (e: KeyboardEvent) => {
    if (e.key === "Enter") void run(mode);
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-4 p-5">
        <div className="grid gap-4 md:grid-cols-3">
          <Field label={t("devices.snmp.agentLabel")} hint={t("devices.snmp.agentHint")}>
            <Input mono placeholder="192.168.1.1" value={host} onChange={(e) => setHost(e.target.value)} onKeyDown={onEnter("get")} />
          </Field>
          <Field label={t("devices.snmp.communityLabel")} hint={t("devices.snmp.communityHint")}>
            <Input mono placeholder="public" value={community} onChange={(e) => setCommunity(e.target.value)} onKeyDown={onEnter("get")} />
          </Field>
          <Field label={t("devices.snmp.oidLabel")} hint={t("devices.snmp.oidHint")}>
            <Input mono placeholder="1.3.6.1.2.1.1" value={oid} onChange={(e) => setOid(e.target.value)} onKeyDown={onEnter("walk")} />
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
      {error && <ErrorNote message={error} />}
      {rows && rows.length === 0 && (
        <Card>
          <EmptyState icon={Server} title={t("devices.snmp.noValuesTitle")} description={t("devices.snmp.noValuesDescription")} />
        </Card>
      )}
      {rows && rows.length > 0 && (
        <Card className="flex flex-col gap-3 p-5">
          <div className="flex items-center gap-2 text-sm">
            <Badge variant="success">{t("devices.snmp.varsCount", { count: rows.length })}</Badge>
            <span className="text-on-surface-variant">{t("devices.snmp.fromHost", { host })}</span>
          </div>
          {rows.at(-1)?.truncated === true && (
            <p role="status" className="text-sm text-warning">
              {t("devices.snmp.truncatedNote", { limit: rows.length })}
            </p>
          )}
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead>
                <tr className="eyebrow">
                  <th className="p-2">{t("devices.snmp.colOid")}</th>
                  <th className="p-2">{t("devices.snmp.colName")}</th>
                  <th className="p-2">{t("devices.snmp.colType")}</th>
                  <th className="p-2">{t("devices.snmp.colValue")}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.oid} className="border-t border-border/40 align-top">
                    <td className="p-2 font-mono">{r.oid}</td>
                    <td className="p-2">{r.name ?? "—"}</td>
                    <td className="p-2">
                      <Badge variant="secondary">{r.type}</Badge>
                    </td>
                    <td className="p-2 font-mono break-all">{r.value === "" ? "—" : r.value}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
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
