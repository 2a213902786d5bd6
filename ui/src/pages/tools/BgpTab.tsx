import { type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Search } from "lucide-react";
import { message } from "../../i18n/message";
import { Badge, Button, Card, CopyButton, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { CardTitle, Cell } from "./Cell";
import { endpoints } from "./endpoints";
import { useFailureText } from "../../i18n/failure";

interface Neighbour {
  asn: number;
  type?: string;
}
interface Origin {
  asn: number;
  holder?: string;
}
type Result =
  | { kind: "asn"; neighbours: Neighbour[]; prefixes: string[] }
  | { kind: "prefix"; state?: string; visibility?: string; block?: string; origins: Origin[] };

/** "as13335", "AS13335" and "13335" are all the ASN resource "AS13335"; null for anything else. */
export function asnResource(text: string): string | null {
  const m = /^(?:as)?(\d+)$/i.exec(text);
  return m ? `AS${m[1]}` : null;
}

async function ripe(call: string, resource: string): Promise<Record<string, unknown>> {
  const res = await fetch(`${endpoints.ripestat}/data/${call}/data.json?resource=${encodeURIComponent(resource)}`);
  if (!res.ok) throw new Error(`RIPEstat ${call}: HTTP ${res.status}`);
  const body = (await res.json()) as { data?: Record<string, unknown> };
  return body?.data ?? {};
}

const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

// Any failure reads as one note; what happened goes to the console.
function failed(e: unknown) {
  console.error(e);
  return message("tools.bgp.failed");
}

export function BgpTab() {
  const { t } = useTranslation();
  const [input, setInput] = useKept("tools.bgp.input", "1.1.1.1");
  const { result, failure, busy, run } = useRun<Result>("tools.bgp", { describe: failed, fresh: true });
  const error = useFailureText(failure);

  const lookup = async (raw: string) => {
    const q = raw.trim();
    if (!q) return;
    await run(async (): Promise<Result> => {
      const asn = asnResource(q);
      if (asn) {
        const [nb, pf] = await Promise.all([ripe("asn-neighbours", asn), ripe("announced-prefixes", asn)]);
        return {
          kind: "asn",
          neighbours: list<Neighbour>(nb.neighbours),
          prefixes: list<{ prefix?: unknown }>(pf.prefixes)
            .map((p) => text(p?.prefix))
            .filter((p): p is string => !!p),
        };
      }
      const [rs, po] = await Promise.all([ripe("routing-status", q), ripe("prefix-overview", q)]);
      return {
        kind: "prefix",
        state: text(rs.bgp_state),
        visibility: text(rs.visibility_status),
        block: text(po.prefix),
        origins: list<Origin>(po.asns),
      };
    });
  };

  const go = (next: string) => {
    setInput(next);
    void lookup(next);
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void lookup(input);
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="p-5">
        <form onSubmit={submit} className="flex items-end gap-3">
          <Field label={t("tools.bgp.input")} className="flex-1">
            <Input mono value={input} onChange={(e) => setInput(e.target.value)} spellCheck={false} />
          </Field>
          <Button type="submit" loading={busy}>
            <Search aria-hidden="true" />
            {t("tools.bgp.lookup")}
          </Button>
        </form>
      </Card>
      {error && <ErrorNote message={error} />}
      {!result && !error && !busy && (
        <Card className="p-5">
          <EmptyState title={t("tools.bgp.emptyTitle")} description={t("tools.bgp.emptyText")} />
        </Card>
      )}
      {result?.kind === "asn" && (
        <div className="grid gap-4 lg:grid-cols-2">
          <Card className="p-5">
            <CardTitle>{t("tools.bgp.neighbours", { count: result.neighbours.length })}</CardTitle>
            {result.neighbours.length === 0 && <p className="text-sm text-on-surface-variant">{t("tools.bgp.noNeighbours")}</p>}
            <ul className="flex flex-col gap-2">
              {result.neighbours.map((n, i) => (
                <li key={`${n.asn}-${i}`} className="flex items-center gap-2 text-sm">
                  <span className="font-mono">AS{n.asn}</span>
                  <Badge variant={n.type === "left" ? "info" : "secondary"}>
                    {n.type === "left" ? t("tools.bgp.provider") : t("tools.bgp.customer")}
                  </Badge>
                  <Button size="sm" variant="ghost" className="ml-auto" onClick={() => go(`AS${n.asn}`)}>
                    {t("tools.bgp.inspect")}
                  </Button>
                </li>
              ))}
            </ul>
          </Card>
          <Card className="p-5">
            <CardTitle>{t("tools.bgp.prefixes", { count: result.prefixes.length })}</CardTitle>
            {result.prefixes.length === 0 && <p className="text-sm text-on-surface-variant">{t("tools.bgp.noPrefixes")}</p>}
            <ul className="flex flex-col gap-2">
              {result.prefixes.map((p, i) => (
                <li key={`${p}-${i}`} className="flex items-center gap-2 text-sm">
                  <span className="font-mono">{p}</span>
                  <CopyButton value={p} />
                  <Button size="sm" variant="ghost" className="ml-auto" onClick={() => go(p)}>
                    {t("tools.bgp.routeStatus")}
                  </Button>
                </li>
              ))}
            </ul>
          </Card>
        </div>
      )}
      {result?.kind === "prefix" && (
        <Card className="flex flex-col gap-4 p-5">
          <CardTitle>{t("tools.bgp.routingStatus")}</CardTitle>
          <div className="grid grid-cols-2 gap-4 md:grid-cols-3">
            <Cell label={t("tools.bgp.state")}>
              <span className={result.state === "announced" ? "text-success" : undefined}>{result.state ?? t("tools.bgp.unknown")}</span>
            </Cell>
            <Cell label={t("tools.bgp.visibility")}>{result.visibility ?? t("tools.bgp.unknown")}</Cell>
            <Cell label={t("tools.bgp.block")} copy={result.block}>
              {result.block ?? "—"}
            </Cell>
          </div>
          <div>
            <span className="eyebrow">{t("tools.bgp.origins")}</span>
            {result.origins.length === 0 && <p className="text-sm text-on-surface-variant">{t("tools.bgp.noOrigins")}</p>}
            <ul className="mt-2 flex flex-col gap-2">
              {result.origins.map((o, i) => (
                <li key={`${o.asn}-${i}`} className="flex items-center gap-2 text-sm">
                  <span className="font-mono">AS{o.asn}</span>
                  <span className="text-on-surface-variant">{o.holder}</span>
                  <Button size="sm" variant="ghost" className="ml-auto" onClick={() => go(`AS${o.asn}`)}>
                    {t("tools.bgp.inspectAsn")}
                  </Button>
                </li>
              ))}
            </ul>
          </div>
        </Card>
      )}
    </div>
  );
}
