import { useEffect, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { ScrollText } from "lucide-react";
import { useTranslation } from "react-i18next";
import { message } from "../../i18n/message";
import { Button, Card, ErrorNote, Field, Input, onEnter, LogPane, portNumber, useKept, useWhileShown } from "../../kit";
import { onSyslogMessage } from "../../features/devices/events";
import { useDrawsStreams } from "../../lib/streamViews";
import { DeviceServicesStore } from "./store";
import { ServiceSwitch, emptyLog, useServiceToggle } from "./serviceToggle";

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

// A row's classes by severity, made once: a flood draws every row in view several times a second.
const tones = new Map([null, 0, 1, 2, 3, 4, 5, 6, 7].map((s) => [s, severityTone(s)]));
const dotClasses = new Map(
  [...tones].map(([s, tone]) => [s, `absolute top-2.5 left-3 size-2 rounded-full ${tone.replace("text-", "bg-")}`]),
);
const labelClasses = new Map([...tones].map(([s, tone]) => [s, `mr-2 font-semibold ${tone}`]));
const clearMessages = () => DeviceServicesStore.getState().clearMessages();

export function SyslogTab() {
  const { t } = useTranslation("common");
  const { syslogRunning, syslogPort } = useWhileShown(
    DeviceServicesStore,
    useShallow((s) => ({ syslogRunning: s.syslogRunning, syslogPort: s.syslogPort })),
  );
  // Kept while the program runs; a running receiver's field says the port it listens on (the
  // back end reports no status of its own: the store keeps the port it started with).
  const [portText, setPortText] = useKept("devices.syslog.port", "5140");
  useEffect(() => {
    if (syslogRunning && syslogPort !== null) setPortText(String(syslogPort));
  }, [syslogRunning, syslogPort, setPortText]);
  const { error, busy, toggle } = useServiceToggle({
    running: syslogRunning,
    stop: () => DeviceServicesStore.getState().stopSyslog(),
    start: () => {
      const port = portNumber(portText);
      return port === null ? message("devices.syslog.portError") : () => DeviceServicesStore.getState().startSyslog(port);
    },
  });

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-3 p-5">
        <div className="flex flex-wrap items-end gap-3">
          <Field className="w-56" label={t("devices.syslog.portLabel")} hint={t("devices.syslog.portHint")}>
            <Input
              mono
              placeholder="5140"
              value={portText}
              disabled={syslogRunning}
              onChange={(e) => setPortText(e.target.value)}
              onKeyDown={onEnter(() => !busy && !syslogRunning && void toggle())}
            />
          </Field>
          <ServiceSwitch
            besideHints
            running={syslogRunning}
            busy={busy}
            onToggle={toggle}
            status={t("devices.syslog.listening", { port: syslogPort })}
            startLabel={t("devices.syslog.startButton")}
            stopLabel={t("devices.syslog.stopButton")}
          />
        </div>
        <p className="text-xs text-muted-foreground">{t("devices.syslog.syslogNote")}</p>
      </Card>
      {error && <ErrorNote message={error} />}
      <SyslogMessages running={syslogRunning} />
    </div>
  );
}

/** The messages, apart from the form: a flood's drawings lay out the list alone. */
function SyslogMessages({ running }: { running: boolean }) {
  const { t } = useTranslation("common");
  const { syslogMessages, syslogDropped } = useWhileShown(
    DeviceServicesStore,
    useShallow((s) => ({ syslogMessages: s.syslogMessages, syslogDropped: s.syslogDropped })),
  );
  useDrawsStreams(onSyslogMessage);
  const [ceiling, setCeiling] = useKept("devices.syslog.ceiling", 7);
  // Every severity is at most 7: "All" shows the kept list itself, not a copy of it.
  const shown = useMemo(
    () => (ceiling >= 7 ? syslogMessages : syslogMessages.filter((m) => m.severity === null || m.severity <= ceiling)),
    [syslogMessages, ceiling],
  );
  // The same tools from drawing to drawing, so a flood does not build them again.
  const tools = useMemo(
    () =>
      FILTERS.map(([key, value]) => (
        <Button
          key={key}
          size="sm"
          variant={ceiling === value ? "secondary" : "ghost"}
          aria-pressed={ceiling === value}
          onClick={() => setCeiling(value)}
        >
          {t(`devices.syslog.${key}`)}
        </Button>
      )),
    [ceiling, setCeiling, t],
  );
  return (
    <LogPane
      title={t("devices.syslog.messagesTitle")}
      entries={shown}
      tools={tools}
      clearLabel={t("devices.syslog.clearButton")}
      onClear={syslogMessages.length > 0 ? clearMessages : undefined}
      note={
        syslogDropped > 0 && (
          <p role="status" className="text-xs text-muted-foreground">
            {t("devices.syslog.droppedNote", { count: syslogDropped })}
          </p>
        )
      }
      empty={emptyLog(t, "devices.syslog", ScrollText, running)}
      listClassName="max-h-[60vh] overflow-y-auto font-mono text-xs"
      testId="syslog-list"
      // A block, not a flex box: a flood changes every row in view several times a
      // second, and a flex row measures its text twice to lay it out.
      entryClassName="relative block pl-7"
      renderEntry={(m) => (
        <>
          <span className={dotClasses.get(m.severity) ?? dotClasses.get(null)} />
          <div>
            {m.severityName && (
              <span className={labelClasses.get(m.severity) ?? labelClasses.get(null)}>{m.severityName.toUpperCase()}</span>
            )}
            {m.facilityName && <span className="mr-2 text-muted-foreground">{m.facilityName}</span>}
            {m.host && <span className="mr-2">{m.host}</span>}
            {m.timestamp && <span className="text-muted-foreground">{m.timestamp}</span>}
          </div>
          <div className="break-all">{m.message}</div>
        </>
      )}
    />
  );
}
