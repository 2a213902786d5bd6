import { useEffect, useRef } from "react";
import { Terminal } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Card, classNames } from "../../kit";
import { hopLine } from "./csv";
import type { HopRow } from "./types";

export function HopTable({ hops }: { hops: HopRow[] }) {
  const { t } = useTranslation("common");
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [hops]);
  return (
    <Card className="p-5">
      <div className="mb-3 flex items-center gap-2 text-sm font-semibold text-on-surface">
        <Terminal aria-hidden="true" className="size-4 text-primary" />
        <h2>{t("mtr.hopTerminal.title")}</h2>
      </div>
      <div
        ref={box}
        data-testid="hop-output"
        className="max-h-[400px] overflow-y-auto rounded-[var(--radius)] bg-surface-container-low p-3 font-mono text-xs whitespace-pre select-text"
      >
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
      </div>
    </Card>
  );
}
