import { useState } from "react";
import { ScrollText } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../frame/bridge";
import { Button, Card, ErrorNote, Field, Input, LogPane, StatusDot, classNames } from "../../kit";
import { DeviceServicesStore, parsePort } from "./store";

const FILTERS = [
  ["filterAll", 7],
  ["filterNotice", 5],
  ["filterWarning", 4],
  ["filterErrors", 3],
] as const;

export function severityTone(severity: number | null): string {
  if (severity === null) return "text-muted-foreground";
  if (severity <= 3) return "text-destructive";
  if (severity === 4) return "text-warning";
  if (severity === 5) return "text-info";
  return "text-muted-foreground";
}

const dotTone = (s: number | null) => severityTone(s).replace("text-", "bg-");

export function SyslogTab() {
  const { t } = useTranslation("common");
  const { syslogRunning, syslogPort, syslogMessages, syslogDropped } = DeviceServicesStore();
  const [portText, setPortText] = useState("5140");
  const [ceiling, setCeiling] = useState(7);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const shown = syslogMessages.filter((m) => m.severity === null || m.severity <= ceiling);

  const toggle = async () => {
    setError(null);
    const store = DeviceServicesStore.getState();
    if (syslogRunning) {
      setBusy(true);
      await store.stopSyslog();
      setBusy(false);
      return;
    }
    const port = parsePort(portText);
    if (port === null) {
      setError(t("devices.syslog.portError"));
      return;
    }
    setBusy(true);
    try {
      await store.startSyslog(port);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-3 p-5">
        <div className="flex flex-wrap items-end gap-3">
          <Field className="w-56" label={t("devices.syslog.portLabel")} hint={t("devices.syslog.portHint")}>
            <Input mono placeholder="5140" value={portText} disabled={syslogRunning} onChange={(e) => setPortText(e.target.value)} />
          </Field>
          {syslogRunning && (
            <span className="flex items-center gap-2 pb-7 text-sm" role="status">
              <StatusDot status="live" pulse />
              {t("devices.syslog.listening", { port: syslogPort })}
            </span>
          )}
          <Button className="mb-7 ml-auto" variant={syslogRunning ? "destructive" : "primary"} loading={busy} onClick={() => void toggle()}>
            {syslogRunning ? t("devices.syslog.stopButton") : t("devices.syslog.startButton")}
          </Button>
        </div>
        <p className="text-xs text-muted-foreground">{t("devices.syslog.syslogNote")}</p>
      </Card>
      {error && <ErrorNote message={error} />}
      <LogPane
        title={t("devices.syslog.messagesTitle")}
        entries={shown}
        tools={FILTERS.map(([key, value]) => (
          <Button key={key} size="sm" variant={ceiling === value ? "secondary" : "ghost"} aria-pressed={ceiling === value} onClick={() => setCeiling(value)}>
            {t(`devices.syslog.${key}`)}
          </Button>
        ))}
        clearLabel={t("devices.syslog.clearButton")}
        onClear={syslogMessages.length > 0 ? () => DeviceServicesStore.getState().clearMessages() : undefined}
        note={
          syslogDropped > 0 && (
            <p role="status" className="text-xs text-muted-foreground">
              {t("devices.syslog.droppedNote", { count: syslogDropped })}
            </p>
          )
        }
        empty={
          syslogRunning
            ? { icon: ScrollText, title: t("devices.syslog.waitingTitle"), description: t("devices.syslog.waitingDescription") }
            : { icon: ScrollText, title: t("devices.syslog.idleTitle"), description: t("devices.syslog.idleDescription") }
        }
        listClassName="max-h-[60vh] overflow-y-auto font-mono text-xs"
        entryClassName="gap-2"
        renderEntry={(m) => (
          <>
            <span className={classNames("mt-1 size-2 shrink-0 rounded-full", dotTone(m.severity))} />
            <div className="min-w-0">
              <div className="flex flex-wrap gap-2">
                {m.severityName && <span className={classNames("font-semibold", severityTone(m.severity))}>{m.severityName.toUpperCase()}</span>}
                {m.facilityName && <span className="text-muted-foreground">{m.facilityName}</span>}
                {m.host && <span>{m.host}</span>}
                {m.timestamp && <span className="text-muted-foreground">{m.timestamp}</span>}
              </div>
              <div className="break-all">{m.message}</div>
            </div>
          </>
        )}
      />
    </div>
  );
}
