import { useTranslation } from "react-i18next";
import { say } from "../../i18n/message";
import { issueAdvice, reportIssues, verdict } from "./grading";
import { useCheckText } from "./parts";
import type { CheckStatus, VideoCheckItem, VideoCheckReport } from "./types";

const PILL: Record<CheckStatus, string> = { good: "ok", warn: "warn", bad: "fail", skip: "none" };

function Rows({ checks }: { checks: VideoCheckItem[] }) {
  const { t } = useTranslation("common");
  const show = useCheckText();
  return (
    <table className="w-full text-sm">
      <tbody>
        {checks.map((c) => (
          <tr key={c.id}>
            <td className="w-16 font-semibold">{t(`video.print.pills.${PILL[c.status]}`)}</td>
            <td>{c.label}</td>
            <td>{c.detail ? `${show.value(c)} — ${show.detail(c)}` : show.value(c)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** The report as paper shows it; hidden on screen. */
export function PrintReport({ report }: { report: VideoCheckReport }) {
  const { t } = useTranslation("common");
  const advice = issueAdvice(reportIssues(report.device, report.network, report.platforms)).filter((a) => a.advice);
  return (
    <div className="hidden flex-col gap-4 print:flex" data-testid="video-print">
      <h2 className="text-xl font-semibold">{t("video.print.title")}</h2>
      <section>
        <h3 className="font-semibold">{t("video.print.readiness")}</h3>
        <p>
          {report.score}/100 — {t(`video.verdict.${verdict(report.score).status}`)}
        </p>
      </section>
      <section>
        <h3 className="font-semibold">{t("video.print.device")}</h3>
        <Rows checks={report.device} />
      </section>
      <section>
        <h3 className="font-semibold">{t("video.print.network")}</h3>
        <Rows checks={report.network} />
      </section>
      <section>
        <h3 className="font-semibold">{t("video.print.platforms")}</h3>
        <Rows checks={report.platforms.map((p) => ({ id: p.id, label: p.label, status: p.status, value: `${p.reachable}/${p.total}` }))} />
      </section>
      {advice.length > 0 && (
        <section>
          <h3 className="font-semibold">{t("video.print.fixes")}</h3>
          <ul className="list-disc pl-5 text-sm">
            {advice.map((a) => (
              <li key={a.issue.id}>
                <strong>{a.issue.label}:</strong> {say(a.advice!.text, t)}
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
