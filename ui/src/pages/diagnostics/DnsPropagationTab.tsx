import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { message } from "../../i18n/message";
import { Badge, Button, Card, ErrorNote, Field, Input, Select, useKept, useRun } from "../../kit";
import { EXAMPLE_DOMAIN, onEnter } from "./common";
import { hostRefusal } from "../../kit/hostName";
import { dnsLookup } from "./commands";
import { formatNumber } from "../../lib/format";

export const PROPAGATION_RECORDS = ["A", "AAAA", "MX", "TXT", "NS", "CNAME", "SOA", "CAA"] as const;

export const PROPAGATION_RESOLVERS = [
  { id: "us", location: "US East (Virginia)", provider: "Google", address: "8.8.8.8" },
  { id: "eu", location: "Europe (Frankfurt)", provider: "Cloudflare", address: "1.1.1.1" },
  { id: "ch", location: "Switzerland (Zurich)", provider: "Quad9", address: "9.9.9.9" },
  { id: "jp", location: "Japan (Tokyo)", provider: "AdGuard", address: "94.140.14.14" },
  { id: "cn", location: "China (Beijing)", provider: "114DNS", address: "114.114.114.114" },
  { id: "ru", location: "Russia (Moscow)", provider: "Yandex", address: "77.88.8.8" },
  { id: "au", location: "Australia (Sydney)", provider: "Telstra", address: "139.130.4.4" },
  { id: "br", location: "Brazil (Campinas)", provider: "Unicamp", address: "143.106.2.5" },
] as const;

interface Row {
  status: "idle" | "loading" | "success" | "error";
  values: string[];
  latency: number | null;
  /** What went wrong, kept as it came and put into words when shown. */
  error: unknown;
}

type Rows = Record<string, Row>;

const IDLE: Row = { status: "idle", values: [], latency: null, error: null };

export function DnsPropagationTab() {
  const { t } = useTranslation("common");
  const [host, setHost] = useKept("diagnostics.propagation.host", EXAMPLE_DOMAIN);
  const [record, setRecord] = useKept("diagnostics.propagation.record", "A");
  const { result, failure, busy: running, run, refuse, ran } = useRun<Rows, { host: string; record: string }>("diagnostics.propagation");
  const rows = result ?? {};

  const check = () => {
    const name = host.trim();
    if (running) return;
    const bad = name ? hostRefusal(name) : new Error("Enter a hostname or IP to look up");
    if (bad) {
      refuse(bad);
      return;
    }
    void run(
      async (progress) => {
        // Each resolver's row shows as soon as its answer is in.
        const out: Rows = {};
        for (const r of PROPAGATION_RESOLVERS) out[r.id] = { ...IDLE, status: "loading" };
        progress({ ...out });
        await Promise.all(
          PROPAGATION_RESOLVERS.map(async (r) => {
            try {
              const res = await dnsLookup({ host: name, record, server: r.address });
              const values = res.records.map((x) => x.value);
              out[r.id] = {
                status: values.length > 0 ? "success" : "error",
                values,
                latency: res.queryMs,
                error: values.length > 0 ? null : message("diagnostics.dnsPropagation.noRecords"),
              };
            } catch (e) {
              out[r.id] = { status: "error", values: [], latency: null, error: e };
            }
            progress({ ...out });
          }),
        );
        return out;
      },
      { host: name, record },
    );
  };

  const statusBadge = (s: Row["status"]) => {
    const p = "diagnostics.dnsPropagation.";
    if (s === "loading") return <Badge variant="info">{t(`${p}statusQuery`)}</Badge>;
    if (s === "success") return <Badge variant="success">{t(`${p}statusOk`)}</Badge>;
    if (s === "error") return <Badge variant="destructive">{t(`${p}statusFail`)}</Badge>;
    return <Badge variant="secondary">{t(`${p}statusIdle`)}</Badge>;
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[2fr_1fr_auto]">
        <Field label={t("diagnostics.dnsPropagation.hostnameLabel")}>
          <Input
            mono
            disabled={running}
            placeholder={EXAMPLE_DOMAIN}
            value={host}
            onChange={(e) => setHost(e.target.value)}
            onKeyDown={onEnter(check)}
          />
        </Field>
        <Field label={t("diagnostics.dnsPropagation.recordTypeLabel")}>
          <Select disabled={running} value={record} onChange={(e) => setRecord(e.target.value)}>
            {PROPAGATION_RECORDS.map((r) => (
              <option key={r} value={r}>
                {r}
              </option>
            ))}
          </Select>
        </Field>
        <Button loading={running} onClick={() => void check()}>
          {t("diagnostics.dnsPropagation.checkButton")}
        </Button>
      </Card>
      {failure !== null && <ErrorNote message={failureText(failure, t)} />}
      <Card className="overflow-x-auto p-2">
        {ran && result && (
          <p className="flex items-center gap-2 p-2 text-sm" data-testid="propagation-asked">
            <Badge variant="secondary">{ran.record}</Badge>
            <span className="min-w-0 font-mono font-semibold [overflow-wrap:anywhere]">{ran.host}</span>
          </p>
        )}
        <table className="w-full text-left text-sm">
          <thead>
            <tr className="eyebrow">
              <th className="p-2">{t("diagnostics.dnsPropagation.colLocation")}</th>
              <th className="p-2">{t("diagnostics.dnsPropagation.colNameserver")}</th>
              <th className="p-2">{t("diagnostics.dnsPropagation.colValues")}</th>
              <th className="p-2">{t("diagnostics.dnsPropagation.colLatency")}</th>
              <th className="p-2">{t("diagnostics.dnsPropagation.colStatus")}</th>
            </tr>
          </thead>
          <tbody>
            {PROPAGATION_RESOLVERS.map((r) => {
              const row = rows[r.id] ?? IDLE;
              return (
                <tr key={r.id} className="border-t border-border/40 align-top" data-testid={`resolver-${r.id}`}>
                  <td className="p-2">{t(`diagnostics.dnsPropagation.locations.${r.id}`)}</td>
                  <td className="p-2">
                    <div className="font-mono">{r.address}</div>
                    <div className="text-xs text-muted-foreground">{r.provider}</div>
                  </td>
                  <td className="p-2">
                    {row.status === "success" ? (
                      <div className="flex flex-wrap gap-1">
                        {row.values.map((v, i) => (
                          <Badge key={i} variant="secondary" className="font-mono break-words">
                            {v}
                          </Badge>
                        ))}
                      </div>
                    ) : row.status === "loading" ? (
                      t("diagnostics.dnsPropagation.querying")
                    ) : row.status === "error" ? (
                      <span className="text-destructive">
                        {(row.error !== null && failureText(row.error, t)) || t("diagnostics.dnsPropagation.failed")}
                      </span>
                    ) : (
                      "—"
                    )}
                  </td>
                  <td className="p-2 font-mono">{row.latency === null ? "—" : `${formatNumber(row.latency, 1)} ms`}</td>
                  <td className="p-2">{statusBadge(row.status)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </Card>
    </div>
  );
}
