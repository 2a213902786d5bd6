import { useState } from "react";
import { Info, Play, Radar, Square, ClipboardList } from "lucide-react";
import { useTranslation } from "react-i18next";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { Button, Card, EmptyState, PageContainer, PageHeader, StatusDot } from "../../kit";
import { CaptureErrorCard } from "./CaptureErrorCard";
import { isWirelessInterface } from "../../features/discovery/neighbor";
import { NeighborCard } from "./NeighborCard";
import { PortAuditLog } from "./PortAuditLog";
import { DiscoveryStore } from "../../features/discovery/store";

function Hint({ text }: { text: string }) {
  return (
    <Card className="flex items-start gap-2 border-l-2 border-warning/60 bg-warning/5 p-3 text-sm">
      <Info className="mt-0.5 size-4 shrink-0 text-warning" aria-hidden="true" />
      <span>{text}</span>
    </Card>
  );
}

export default function DiscoveryPage() {
  const { t } = useTranslation("common");
  const selected = InterfaceStore((s) => s.selected);
  const { listening, iface, neighbors, error, wireless, noNeighborTimeout } = DiscoveryStore();
  const [auditOpen, setAuditOpen] = useState(false);
  const start = () => void DiscoveryStore.getState().start(selected);
  const stop = () => void DiscoveryStore.getState().stop();
  const cards = [...neighbors.entries()];
  const onWifi = listening ? wireless : isWirelessInterface(selected);

  return (
    <PageContainer width="wide">
      <PageHeader title={t("discovery.page.title")} description={t("discovery.page.description")} />
      <div className="mt-6 flex gap-6">
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <Card className="flex flex-wrap items-center gap-3 p-3">
            <span className="eyebrow">{t("discovery.captureInterfaceLabel")}</span>
            <span className="font-mono text-sm">{selected ?? t("discovery.autoDetect")}</span>
            <div className="ml-auto flex gap-2">
              <Button
                variant={auditOpen ? "secondary" : "ghost"}
                size="sm"
                title={t("discovery.auditLogTitle")}
                aria-pressed={auditOpen}
                onClick={() => setAuditOpen((v) => !v)}
              >
                <ClipboardList aria-hidden="true" />
                {t("discovery.auditLog")}
              </Button>
              {listening ? (
                <Button size="sm" variant="destructive" onClick={stop}>
                  <Square aria-hidden="true" />
                  {t("discovery.stopButton")}
                </Button>
              ) : (
                <Button size="sm" onClick={start}>
                  <Play aria-hidden="true" />
                  {t("discovery.startButton")}
                </Button>
              )}
            </div>
          </Card>
          {listening && (
            <div className="flex items-center gap-2 text-sm text-on-surface-variant" role="status">
              <StatusDot status="live" pulse />
              {iface ? t("discovery.listeningStatus", { iface }) : t("discovery.listeningStatusNoIface")}
            </div>
          )}
          {error && <CaptureErrorCard error={error} />}
          {cards.length === 0 && !error && (
            <>
              <Card>
                {listening ? (
                  <EmptyState
                    icon={Radar}
                    title={t("discovery.emptyState.listeningTitle")}
                    description={t("discovery.emptyState.listeningDescription")}
                  />
                ) : (
                  <EmptyState
                    icon={Radar}
                    title={t("discovery.emptyState.idleTitle")}
                    description={t("discovery.emptyState.idleDescription")}
                    action={
                      <Button size="sm" onClick={start}>
                        {t("discovery.startButton")}
                      </Button>
                    }
                  />
                )}
              </Card>
              {onWifi && <Hint text={t("discovery.wifiHint")} />}
              {listening && noNeighborTimeout && <Hint text={t("discovery.noNeighborHint")} />}
            </>
          )}
          {cards.length > 0 && (
            <div className="grid gap-4 md:grid-cols-2">
              {cards.map(([key, n]) => (
                <NeighborCard key={key} neighbor={n} />
              ))}
            </div>
          )}
        </div>
        {auditOpen && <PortAuditLog onClose={() => setAuditOpen(false)} />}
      </div>
    </PageContainer>
  );
}
