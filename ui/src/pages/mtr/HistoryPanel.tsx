import { useEffect } from "react";
import { History, Trash2, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Card, EmptyState, IconButton, isEnter } from "../../kit";
import { PathStore } from "../../features/mtr/store";
import { formatDateTime } from "../../lib/format";

export function HistoryPanel({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation("common");
  const list = PathStore((s) => s.historyList);
  useEffect(() => PathStore.getState().loadHistory(), []);
  return (
    <aside className="w-80 shrink-0 print:hidden" aria-label={t("mtr.history.title")}>
      <Card className="flex flex-col gap-3 p-4">
        <div className="flex items-center justify-between">
          <h2 className="text-sm font-semibold text-on-surface">{t("mtr.history.title")}</h2>
          <Button variant="ghost" size="icon-sm" aria-label={t("mtr.toolbar.cancel")} onClick={onClose}>
            <X aria-hidden="true" />
          </Button>
        </div>
        {list.length === 0 ? (
          <EmptyState icon={History} title={t("mtr.history.noSavedTitle")} description={t("mtr.history.noSavedHint")} />
        ) : (
          <ul className="flex flex-col gap-2">
            {list.map((trace) => (
              <li key={trace.id}>
                <div
                  role="button"
                  tabIndex={0}
                  className="flex cursor-pointer items-start gap-2 rounded-[var(--radius)] bg-surface-container-low p-3 hover:bg-surface-container"
                  onClick={() => PathStore.getState().loadHistoryItem(trace.id)}
                  onKeyDown={(e) => {
                    if (isEnter(e) || e.key === " ") PathStore.getState().loadHistoryItem(trace.id);
                  }}
                >
                  <div className="min-w-0 flex-1 text-xs">
                    <div className="truncate text-sm font-medium text-on-surface">{trace.name}</div>
                    <div className="truncate font-mono">{trace.target}</div>
                    <div className="font-mono text-muted-foreground">
                      {t("mtr.history.ipLabel")} {trace.targetIp ?? "—"}
                    </div>
                    <div className="mt-1 flex flex-wrap items-center gap-2">
                      <Badge variant="secondary">{trace.protocol.toUpperCase()}</Badge>
                      <span>{t("mtr.history.roundsCount", { count: trace.round })}</span>
                    </div>
                    <div className="text-muted-foreground">{formatDateTime(trace.timestamp)}</div>
                  </div>
                  <IconButton
                    label={t("mtr.history.deleteTitle")}
                    onClick={(e) => {
                      e.stopPropagation();
                      PathStore.getState().deleteHistoryItem(trace.id);
                    }}
                  >
                    <Trash2 aria-hidden="true" />
                  </IconButton>
                </div>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </aside>
  );
}
