import { useEffect } from "react";
import { Download, Trash2, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { safeFileName } from "../../lib/bridge";
import { saveText } from "../../lib/files";
import { Button, Card, EmptyState, IconButton } from "../../kit";
import { SaveNote, useSave } from "../../features/runs/save";
import { auditCsv } from "../../features/discovery/auditCsv";
import { DiscoveryStore } from "../../features/discovery/store";
import { formatDate, formatTime } from "../../lib/format";

export function PortAuditLog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation("common");
  const entries = DiscoveryStore((s) => s.loggedPorts);
  useEffect(() => DiscoveryStore.getState().loadLoggedPorts(), []);

  const { outcome: saved, save } = useSave();
  const exportCsv = () => {
    const name = `switch-port-audit-${safeFileName(formatDate(new Date(), { year: "numeric", month: "numeric", day: "numeric" }))}.csv`;
    void save(() => saveText(name, auditCsv(entries), { title: t("discovery.saveTitles.auditLog"), mime: "text/csv;charset=utf-8" }));
  };
  const time = (ms: number) => formatTime(ms, { hour: "2-digit", minute: "2-digit" });

  return (
    <Card className="flex w-80 shrink-0 flex-col gap-3 p-4" aria-label={t("discovery.portLogger.title")} role="region">
      <div className="flex items-center gap-2">
        <h2 className="font-semibold">{t("discovery.portLogger.title")}</h2>
        <Button className="ml-auto" size="icon-sm" variant="ghost" aria-label={t("discovery.portLogger.close")} onClick={onClose}>
          <X />
        </Button>
      </div>
      <div className="flex gap-2">
        <Button size="sm" variant="outline" disabled={entries.length === 0} onClick={exportCsv}>
          <Download aria-hidden="true" />
          {t("discovery.portLogger.exportCsv")}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          title={t("discovery.portLogger.clearTitle")}
          disabled={entries.length === 0}
          onClick={() => DiscoveryStore.getState().clearLoggedPorts()}
        >
          {t("discovery.portLogger.clearAll")}
        </Button>
      </div>
      <SaveNote outcome={saved} />
      {entries.length === 0 ? (
        <EmptyState title={t("discovery.portLogger.noLoggedTitle")} description={t("discovery.portLogger.noLoggedDescription")} />
      ) : (
        <ul className="flex flex-col gap-2">
          {entries.map((p) => (
            <li key={p.id} className="rounded-lg bg-surface-container p-2 text-xs">
              <div className="flex items-center gap-2">
                <span className="font-semibold text-sm">{p.location}</span>
                <span className="ml-auto text-muted-foreground">{time(p.timestamp)}</span>
                <IconButton label={t("discovery.portLogger.removeTitle")} onClick={() => DiscoveryStore.getState().deleteLoggedPort(p.id)}>
                  <Trash2 />
                </IconButton>
              </div>
              <div>{p.deviceId ?? t("discovery.portLogger.unknownSwitch")}</div>
              <div className="font-mono">
                {t("discovery.portLogger.portLabel")} {p.portId ?? "—"}
                {p.vlan !== null && p.vlan !== undefined && ` · ${t("discovery.portLogger.vlanLabel")} ${p.vlan}`}
              </div>
              <div className="font-mono text-muted-foreground">
                {t("discovery.portLogger.ipLabel")} {p.mgmtAddress ?? "—"} · {t("discovery.portLogger.macLabel")} {p.sourceMac.slice(0, 8)}…
              </div>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
