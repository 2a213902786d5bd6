import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { failureText } from "../../i18n/failure";
import { message, type Message } from "../../i18n/message";
import { Badge, Card, CopyButton, EmptyState, Field, Input, Textarea, useKept } from "../../kit";
import { CardTitle } from "./Cell";
import { broadcastOf, formatBigCount } from "./lib/ip";
import { aggregateCidrs, allocateVlsm, containsAddress, parseHostCounts } from "./lib/vlsm";
import { formatNumber } from "../../lib/format";

// The error is kept as thrown and worded when shown, through the error table.
function attempt<T>(fn: () => T, fallback?: Message): { value?: T; error?: unknown } {
  try {
    return { value: fn() };
  } catch (e) {
    return { error: (e instanceof Error && e.message) || !fallback ? (e ?? String(e)) : fallback };
  }
}

function Err({ error }: { error: unknown }) {
  const { t } = useTranslation();
  return (
    <p role="alert" className="text-sm text-destructive">
      {failureText(error, t)}
    </p>
  );
}

function Planner() {
  const { t } = useTranslation();
  const [base, setBase] = useKept("tools.vlsm.base", "192.168.1.0/24");
  const [hosts, setHosts] = useKept("tools.vlsm.hosts", "50, 20, 10, 2");
  const out = useMemo(
    () => (base.trim() && hosts.trim() ? attempt(() => allocateVlsm(base, parseHostCounts(hosts))) : null),
    [base, hosts],
  );
  const plan = out?.value;
  return (
    <Card className="p-5">
      <CardTitle hint={t("tools.vlsm.desc")}>{t("tools.vlsm.title")}</CardTitle>
      <div className="grid gap-3 md:grid-cols-2">
        <Field label={t("tools.vlsm.base")}>
          <Input mono value={base} onChange={(e) => setBase(e.target.value)} spellCheck={false} />
        </Field>
        <Field label={t("tools.vlsm.hosts")}>
          <Input mono value={hosts} onChange={(e) => setHosts(e.target.value)} spellCheck={false} />
        </Field>
      </div>
      {out?.error !== undefined && (
        <div className="mt-4">
          <Err error={out.error} />
        </div>
      )}
      {plan && (
        <div className="mt-4 flex flex-col gap-3">
          <div className="flex flex-wrap gap-2">
            <Badge variant="info">{t("tools.vlsm.allocated", { count: plan.allocations.length })}</Badge>
            <Badge variant="secondary">
              {t("tools.vlsm.used", {
                pct: Math.round((plan.usedAddresses / plan.totalAddresses) * 100),
                total: formatBigCount(plan.totalAddresses),
              })}
            </Badge>
          </div>
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead className="eyebrow">
                <tr>
                  <th className="py-1 pr-3">{t("tools.vlsm.colSubnet")}</th>
                  <th className="py-1 pr-3">{t("tools.vlsm.colNetwork")}</th>
                  <th className="py-1 pr-3">{t("tools.vlsm.colRange")}</th>
                  <th className="py-1 pr-3">{t("tools.vlsm.colHosts")}</th>
                  <th className="py-1">{t("tools.vlsm.colBroadcast")}</th>
                </tr>
              </thead>
              <tbody className="font-mono">
                {plan.allocations.map((a, i) => {
                  const cidr = `${a.subnet.network}/${a.prefix}`;
                  return (
                    <tr key={a.label} className="border-t border-border/40">
                      <td className="py-1.5 pr-3 font-sans">
                        {t("tools.addressClass.subnetLabel", { n: i + 1 })} ({a.hostsRequested})
                      </td>
                      <td className="py-1.5 pr-3">
                        <span className="inline-flex items-center gap-1">
                          {cidr}
                          <CopyButton value={cidr} />
                        </span>
                      </td>
                      <td className="py-1.5 pr-3">
                        {a.subnet.firstHost} – {a.subnet.lastHost}
                      </td>
                      <td className="py-1.5 pr-3">{formatNumber(a.subnet.usableHosts)}</td>
                      <td className="py-1.5">{broadcastOf(a.subnet) ?? "—"}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          {plan.leftover.length > 0 && (
            <div>
              <span className="eyebrow">{t("tools.vlsm.leftover")}</span>
              <ul className="mt-1 flex flex-wrap gap-2 font-mono text-xs">
                {plan.leftover.map((b) => (
                  <li key={b.cidr} className="rounded-lg bg-surface-container px-2 py-1">
                    {b.cidr} · {formatNumber(b.addresses)}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      )}
    </Card>
  );
}

const AGG_FAILED = message("tools.vlsm.aggFailed");

function Aggregate() {
  const { t } = useTranslation();
  const [text, setText] = useKept("tools.vlsm.aggregate", "192.168.0.0/24\n192.168.1.0/24\n192.168.2.0/24\n192.168.3.0/24");
  const out = useMemo(() => (text.trim() ? attempt(() => aggregateCidrs(text), AGG_FAILED) : null), [text]);
  return (
    <Card className="p-5">
      <CardTitle hint={t("tools.vlsm.aggDesc")}>{t("tools.vlsm.aggTitle")}</CardTitle>
      <Field label={t("tools.vlsm.aggInput")}>
        <Textarea mono rows={5} value={text} onChange={(e) => setText(e.target.value)} spellCheck={false} />
      </Field>
      {out?.error !== undefined && (
        <div className="mt-3">
          <Err error={out.error} />
        </div>
      )}
      {out?.value && (
        <div className="mt-3">
          <Badge variant="info">{t("tools.vlsm.aggregated", { count: out.value.length })}</Badge>
          <ul className="mt-2 flex flex-col gap-1 font-mono text-sm">
            {out.value.map((c) => (
              <li key={c} className="flex items-center gap-1">
                {c}
                <CopyButton value={c} />
              </li>
            ))}
          </ul>
        </div>
      )}
    </Card>
  );
}

function Contains() {
  const { t } = useTranslation();
  const [address, setAddress] = useKept("tools.vlsm.address", "192.168.1.42");
  const [network, setNetwork] = useKept("tools.vlsm.network", "192.168.1.0/24");
  const a = address.trim();
  const n = network.trim();
  const out = useMemo(() => (a && n ? attempt(() => containsAddress(a, n)) : null), [a, n]);
  return (
    <Card className="p-5">
      <CardTitle hint={t("tools.vlsm.inDesc")}>{t("tools.vlsm.inTitle")}</CardTitle>
      <div className="grid gap-3 md:grid-cols-2">
        <Field label={t("tools.vlsm.address")}>
          <Input mono value={address} onChange={(e) => setAddress(e.target.value)} spellCheck={false} />
        </Field>
        <Field label={t("tools.vlsm.network")}>
          <Input mono value={network} onChange={(e) => setNetwork(e.target.value)} spellCheck={false} />
        </Field>
      </div>
      <div className="mt-3">
        {!out && <EmptyState title={t("tools.vlsm.emptyTitle")} description={t("tools.vlsm.emptyText")} />}
        {out?.error !== undefined && <Err error={out.error} />}
        {out?.value && (
          <div className="flex flex-col gap-1">
            <Badge variant={out.value.inside ? "success" : "warning"} className="self-start">
              {out.value.inside ? t("tools.vlsm.inside") : t("tools.vlsm.outside")}
            </Badge>
            <p className="text-sm">{t(out.value.inside ? "tools.vlsm.within" : "tools.vlsm.notWithin", { address: a, network: n })}</p>
            <p className="font-mono text-xs text-on-surface-variant">
              {out.value.broadcast === null
                ? t("tools.vlsm.detailNoBroadcast", { network: out.value.network })
                : t("tools.vlsm.detail", { network: out.value.network, broadcast: out.value.broadcast })}
            </p>
          </div>
        )}
      </div>
    </Card>
  );
}

export function VlsmTab() {
  return (
    <div className="flex flex-col gap-4">
      <Planner />
      <div className="grid gap-4 md:grid-cols-2">
        <Aggregate />
        <Contains />
      </div>
    </div>
  );
}
