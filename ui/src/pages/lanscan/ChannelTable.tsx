import { useTranslation } from "react-i18next";
import { classNames } from "../../kit";
import { strongestSignal, touchedChannels, type BandPlan } from "./channelPlan";
import { REC_LABEL_KEY, REC_TEXT } from "./channelColours";

export function ChannelTable({ plan }: { plan: BandPlan }) {
  const { t } = useTranslation("common");
  if (plan.parsedAps.length === 0) return <p className="text-sm text-muted-foreground">{t("lanscan.channelTable.noAps")}</p>;
  const rows = touchedChannels(plan);
  if (rows.length === 0) return <p className="text-sm text-muted-foreground">{t("lanscan.channelTable.noCongestion")}</p>;
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-left text-sm">
        <thead className="eyebrow border-b border-border/60">
          <tr>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerCh")}</th>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerAps")}</th>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerBestSignal")}</th>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerCci")}</th>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerAci")}</th>
            <th className="px-3 py-2">{t("lanscan.channelTable.headerStatus")}</th>
          </tr>
        </thead>
        <tbody className="font-mono">
          {rows.map((s) => {
            const strongest = strongestSignal(s);
            return (
              <tr key={s.channel} className="border-b border-border/40 last:border-0">
                <td className="px-3 py-1.5 font-semibold">{s.channel}</td>
                <td className="px-3 py-1.5">{s.aps.length}</td>
                <td className="px-3 py-1.5">{strongest === null ? "—" : `${strongest} dBm`}</td>
                <td className={classNames("px-3 py-1.5", s.cciAps.length > 0 && "text-destructive")}>{s.cciAps.length}</td>
                <td className={classNames("px-3 py-1.5", s.aciAps.length > 0 && "text-warning")}>{s.aciAps.length}</td>
                <td className="px-3 py-1.5 font-sans">
                  <span
                    className={classNames(
                      "inline-flex rounded-full bg-current/10 px-2 py-0.5 text-xs font-medium",
                      REC_TEXT[s.recommendation],
                    )}
                  >
                    {t(REC_LABEL_KEY[s.recommendation])}
                  </span>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
