import { Globe } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, CopyButton, EmptyState, ErrorNote, Field, Input, Select, useKept, useRun } from "../../kit";
import { EXAMPLE_DOMAIN, onEnter } from "./common";
import { hostRefusal } from "../../kit/hostName";
import { blankToNull } from "./format";
import { dnsLookup, type DnsResult } from "./commands";
import { useFailureText } from "../../i18n/failure";
import { formatNumber } from "../../lib/format";

export const DNS_RECORDS = ["A", "AAAA", "MX", "TXT", "NS", "CNAME", "SOA", "PTR", "CAA", "REVERSE"] as const;

export function DnsTab() {
  const { t } = useTranslation("common");
  const [host, setHost] = useKept("diagnostics.dns.host", EXAMPLE_DOMAIN);
  const [record, setRecord] = useKept("diagnostics.dns.record", "A");
  const [server, setServer] = useKept("diagnostics.dns.server", "");
  const { result, failure, busy: loading, run, refuse, ran } = useRun<DnsResult, { host: string; record: string }>("diagnostics.dns");
  const error = useFailureText(failure);
  const reverse = record === "REVERSE";

  const lookup = () => {
    // A record lookup asks a name: an address's zone means nothing to it.
    const bad = host.trim() ? (hostRefusal(host) ?? hostRefusal(server)) : new Error("Enter a hostname or IP to look up");
    if (bad) return refuse(bad);
    return run(() => dnsLookup({ host, record, server: blankToNull(server) }), { host: host.trim(), record });
  };
  // The name and type the shown answer was asked for, whatever the fields hold now.
  const asked = ran && (
    <span className="flex min-w-0 items-center gap-2" data-testid="dns-asked">
      <Badge variant="secondary">{ran.record}</Badge>
      <span className="min-w-0 font-mono font-semibold [overflow-wrap:anywhere]">{ran.host}</span>
    </span>
  );

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[2fr_1fr_2fr_auto]">
        <Field label={reverse ? t("diagnostics.dns.ipLabel") : t("diagnostics.dns.hostnameLabel")}>
          <Input
            mono
            placeholder={reverse ? "8.8.8.8" : EXAMPLE_DOMAIN}
            value={host}
            onChange={(e) => setHost(e.target.value)}
            onKeyDown={onEnter(lookup)}
          />
        </Field>
        <Field label={t("diagnostics.dns.recordLabel")}>
          <Select value={record} onChange={(e) => setRecord(e.target.value)}>
            {DNS_RECORDS.map((r) => (
              <option key={r} value={r}>
                {r}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t("diagnostics.dns.nameserverLabel")}>
          <Input mono placeholder="1.1.1.1" value={server} onChange={(e) => setServer(e.target.value)} onKeyDown={onEnter(lookup)} />
        </Field>
        <Button loading={loading} onClick={() => void lookup()}>
          {t("diagnostics.dns.lookupButton")}
        </Button>
        <p className="text-xs text-muted-foreground md:col-span-4">{t("diagnostics.dns.nameserverHint")}</p>
      </Card>
      {error && <ErrorNote message={error} />}
      {result && result.records.length === 0 && (
        <Card className="flex flex-col items-center pt-5">
          {asked}
          <EmptyState icon={Globe} title={t("diagnostics.dns.noRecordsTitle")} description={t("diagnostics.dns.noRecordsDescription")} />
        </Card>
      )}
      {result && result.records.length > 0 && (
        <Card className="flex flex-col gap-3 p-5">
          <div className="flex flex-wrap items-center gap-3 text-sm">
            {asked}
            <span className="eyebrow">{t("diagnostics.dns.resolverLabel")}</span>
            <span className="font-mono">{result.resolver}</span>
            <span className="font-mono text-muted-foreground">{formatNumber(result.queryMs, 1)} ms</span>
            <Badge variant="secondary">{t("diagnostics.dns.recordsCount", { count: result.records.length })}</Badge>
          </div>
          <ul className="flex flex-col gap-1">
            {result.records.map((r, i) => (
              <li key={i} className="flex items-center gap-3 rounded-lg bg-surface-container px-3 py-2">
                <Badge>{r.rtype}</Badge>
                <span className="min-w-0 flex-1 font-mono text-sm break-words">{r.value}</span>
                {r.ttl !== null && <span className="font-mono text-xs text-muted-foreground">TTL {r.ttl}</span>}
                <CopyButton value={r.value} />
              </li>
            ))}
          </ul>
        </Card>
      )}
      {!result && !error && (
        <Card>
          <EmptyState icon={Globe} title={t("diagnostics.dns.idleTitle")} description={t("diagnostics.dns.idleDescription")} />
        </Card>
      )}
    </div>
  );
}
