import { ShieldCheck } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { Badge, Button, Card, CopyButton, EmptyState, ErrorNote, Field, Input, useKept, useRun } from "../../kit";
import { EXAMPLE_DOMAIN, onEnter } from "./common";
import { hostRefusal } from "../../kit/hostName";
import { certificateBadge, readerDate, tlsPort } from "./format";
import { tlsInspect, type TlsSummary } from "./commands";
import { useFailureText } from "../../i18n/failure";

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="grid grid-cols-[10rem_1fr] items-start gap-3 text-sm">
      <span className="eyebrow pt-0.5">{label}</span>
      <div className="min-w-0 font-mono break-words">{children}</div>
    </div>
  );
}

export function TlsTab() {
  const { t } = useTranslation("common");
  const [host, setHost] = useKept("diagnostics.tls.host", EXAMPLE_DOMAIN);
  const [portText, setPortText] = useKept("diagnostics.tls.port", "443");
  const { result: summary, failure, busy: loading, run, refuse, ran } = useRun<TlsSummary, string>("diagnostics.tls");
  const error = useFailureText(failure);
  const p = "diagnostics.ssl.";

  // Checked here: the channel's own argument text never reaches the page.
  const check = () => {
    const port = tlsPort(portText);
    const bad = !host.trim()
      ? new Error("Enter a host to inspect")
      : (hostRefusal(host, { zone: true }) ?? (port === null ? new Error("Port must be between 1 and 65535") : null));
    if (bad || port === null) return refuse(bad);
    return run(() => tlsInspect({ host, port }), `${host.trim()}:${portText.trim()}`);
  };

  const badge = summary && certificateBadge(summary.expired, summary.daysRemaining);
  return (
    <div className="flex flex-col gap-4">
      <Card className="grid items-end gap-4 p-5 md:grid-cols-[2fr_8rem_auto]">
        <Field label={t(`${p}hostLabel`)}>
          <Input
            mono
            placeholder={`${EXAMPLE_DOMAIN} · intranet.corp`}
            value={host}
            onChange={(e) => setHost(e.target.value)}
            onKeyDown={onEnter(check)}
          />
        </Field>
        <Field label={t(`${p}portLabel`)}>
          <Input mono placeholder="443" value={portText} onChange={(e) => setPortText(e.target.value)} onKeyDown={onEnter(check)} />
        </Field>
        <Button loading={loading} onClick={() => void check()}>
          {t(`${p}checkButton`)}
        </Button>
        <p className="text-xs text-muted-foreground md:col-span-3">{t(`${p}description`)}</p>
      </Card>
      {error && <ErrorNote message={error} />}
      {summary && badge && (
        <Card className="flex flex-col gap-3 p-5">
          <h3 className="min-w-0 font-mono font-semibold [overflow-wrap:anywhere]" data-testid="tls-asked">
            {ran}
          </h3>
          <Row label={t(`${p}subjectLabel`)}>
            <div className="flex flex-wrap items-center gap-2">
              <span>{summary.subject}</span>
              {badge.kind === "expired" ? (
                <Badge variant="destructive">{t(`${p}certificateBadge.expired`)}</Badge>
              ) : badge.kind === "expiring" ? (
                <Badge variant="warning">{t(`${p}certificateBadge.expiresIn`, { days: badge.days })}</Badge>
              ) : (
                <Badge variant="success">{t(`${p}certificateBadge.remaining`, { days: badge.days })}</Badge>
              )}
              {summary.selfSigned && <Badge variant="warning">{t(`${p}selfSignedBadge`)}</Badge>}
            </div>
          </Row>
          <Row label={t(`${p}issuerLabel`)}>{summary.issuer}</Row>
          <Row label={t(`${p}serialLabel`)}>
            <span className="inline-flex items-center gap-1">
              {summary.serial}
              <CopyButton value={summary.serial} />
            </span>
          </Row>
          <Row label={t(`${p}validFromLabel`)}>{readerDate(summary.notBefore, errorText)}</Row>
          <Row label={t(`${p}validUntilLabel`)}>{readerDate(summary.notAfter, errorText)}</Row>
          <Row label={t(`${p}signatureLabel`)}>{summary.sigAlg}</Row>
          {summary.version && <Row label={t(`${p}x509Label`)}>{summary.version}</Row>}
          <div className="flex flex-col gap-2">
            <span className="eyebrow">{t(`${p}sansTitle`, { count: summary.sans.length })}</span>
            {summary.sans.length === 0 ? (
              <span className="text-sm text-muted-foreground">{t(`${p}noSans`)}</span>
            ) : (
              <div className="flex flex-wrap gap-1">
                {summary.sans.map((s, i) => (
                  <Badge key={i} variant="secondary" className="font-mono">
                    {s}
                  </Badge>
                ))}
              </div>
            )}
          </div>
        </Card>
      )}
      {!summary && !error && (
        <Card>
          <EmptyState icon={ShieldCheck} title={t(`${p}idleTitle`)} description={t(`${p}idleDescription`)} />
        </Card>
      )}
    </div>
  );
}
