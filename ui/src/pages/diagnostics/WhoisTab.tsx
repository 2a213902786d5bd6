import { BookText } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, CopyButton, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { EXAMPLE_DOMAIN, onEnter } from "./common";
import { hostRefusal } from "../../kit/hostName";
import { whoisLookup, type WhoisResult } from "./commands";
import { useFailureText } from "../../i18n/failure";

export function WhoisTab() {
  const { t } = useTranslation("common");
  const [query, setQuery] = useKept("diagnostics.whois.query", EXAMPLE_DOMAIN);
  const { result, failure, busy: loading, run, refuse, ran } = useRun<WhoisResult, string>("diagnostics.whois");
  const error = useFailureText(failure);
  const p = "diagnostics.whois.";

  const lookup = () => {
    const bad = query.trim() ? hostRefusal(query) : new Error("Enter a domain or IP address");
    if (bad) return refuse(bad);
    return run(() => whoisLookup({ query }), query.trim());
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[1fr_auto]">
        <Field label={t(`${p}queryLabel`)} hint={t(`${p}queryHint`)}>
          <Input
            mono
            placeholder={`${EXAMPLE_DOMAIN} · 8.8.8.8`}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={onEnter(lookup)}
          />
        </Field>
        <Button className="mb-5" loading={loading} onClick={() => void lookup()}>
          {t(`${p}lookupButton`)}
        </Button>
      </Card>
      {error && <ErrorNote message={error} />}
      {result && (
        <Card className="flex flex-col gap-3 p-5">
          <div className="flex items-center gap-2">
            <span className="min-w-0 font-mono font-semibold [overflow-wrap:anywhere]">{ran}</span>
            <Badge>{result.source}</Badge>
            <span className="ml-auto">
              <CopyButton value={result.text} />
            </span>
          </div>
          <pre className="max-h-[28rem] overflow-auto font-mono text-xs whitespace-pre-wrap">{result.text}</pre>
        </Card>
      )}
      {!result && !error && (
        <Card>
          <EmptyState icon={BookText} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
        </Card>
      )}
    </div>
  );
}
