import { memo } from "react";
import { useTranslation } from "react-i18next";
import { OutputConsole, classNames } from "../../kit";
import { hopLine } from "../../features/mtr/csv";
import type { HopRow } from "../../features/mtr/types";

// A round brings every hop anew; a row whose text and colour stay the same is left as it is.
const HopLine = memo(function HopLine({ line, className }: { line: string; className: string | undefined }) {
  return (
    <div data-hop-row className={className}>
      {line}
    </div>
  );
});

export function HopTable({ hops }: { hops: HopRow[] }) {
  const { t } = useTranslation("common");
  // The box follows the last hop when the path grows, not at every round of the same path.
  return (
    <OutputConsole title={t("mtr.hopTerminal.title")} follow={[hops.length]} testId="hop-output" boxClassName="whitespace-pre">
      {hops.map((h) => (
        <HopLine
          key={h.ttl}
          line={hopLine(h)}
          className={classNames(
            h.recv === 0 && "text-muted-foreground",
            h.recv > 0 && h.lossPct >= 10 && h.lossPct < 100 && "text-warning",
          )}
        />
      ))}
    </OutputConsole>
  );
}
