import { useTranslation } from "react-i18next";
import { OutputConsole, classNames } from "../../kit";
import { hopLine } from "../../features/mtr/csv";
import type { HopRow } from "../../features/mtr/types";

export function HopTable({ hops }: { hops: HopRow[] }) {
  const { t } = useTranslation("common");
  return (
    <OutputConsole title={t("mtr.hopTerminal.title")} follow={[hops]} testId="hop-output" boxClassName="whitespace-pre">
      {hops.map((h) => (
        <div
          key={h.ttl}
          data-hop-row
          className={classNames(
            h.recv === 0 && "text-muted-foreground",
            h.recv > 0 && h.lossPct >= 10 && h.lossPct < 100 && "text-warning",
          )}
        >
          {hopLine(h)}
        </div>
      ))}
    </OutputConsole>
  );
}
