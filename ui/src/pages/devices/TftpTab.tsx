import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { ArrowDown, ArrowUp, Check, FolderOpen, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { message } from "../../i18n/message";
import { errorText } from "../../lib/bridge";
import { formatSize } from "../../lib/format";
import { Badge, Button, Card, ErrorNote, Field, Input, onEnter, LogPane, portNumber, useKept, useWhileShown } from "../../kit";
import { onTftpTransfer } from "../../features/devices/events";
import { useDrawsStreams } from "../../lib/streamViews";
import { DeviceServicesStore } from "./store";
import { ServiceSwitch, emptyLog, useServiceToggle } from "./serviceToggle";

export function TftpTab() {
  const { t } = useTranslation("common");
  const { tftpRunning, tftpPort, tftpServing, tftpTransfers } = useWhileShown(
    DeviceServicesStore,
    useShallow((s) => ({ tftpRunning: s.tftpRunning, tftpPort: s.tftpPort, tftpServing: s.tftpServing, tftpTransfers: s.tftpTransfers })),
  );
  useDrawsStreams(onTftpTransfer);
  // Kept while the program runs: the page shown again has the form as it was left.
  const [dir, setDir] = useKept("devices.tftp.dir", tftpServing?.dir ?? "");
  const [portText, setPortText] = useKept("devices.tftp.port", tftpPort === null ? "6900" : String(tftpPort));
  const [writable, setWritable] = useKept("devices.tftp.writable", tftpServing?.writable ?? false);
  // The server outlives the page: what it serves comes from the back end each time the tab opens.
  useEffect(() => {
    void DeviceServicesStore.getState()
      .loadTftp()
      .catch(() => {});
  }, []);
  useEffect(() => {
    if (!tftpRunning || !tftpServing) return;
    setDir(tftpServing.dir);
    setWritable(tftpServing.writable);
    if (tftpPort !== null) setPortText(String(tftpPort));
  }, [tftpRunning, tftpServing, tftpPort, setDir, setWritable, setPortText]);
  const { error, busy, toggle } = useServiceToggle({
    running: tftpRunning,
    stop: () => DeviceServicesStore.getState().stopTftp(),
    start: () => {
      if (!dir.trim()) return message("devices.tftp.chooseDirError");
      // A relative folder would be read from wherever the program was started.
      if (!dir.trim().startsWith("/")) return message("devices.tftp.absoluteDirError");
      const port = portNumber(portText);
      if (port === null) return message("devices.tftp.portError");
      return () => DeviceServicesStore.getState().startTftp(dir.trim(), port, writable);
    },
  });

  const startOnEnter = onEnter(() => !busy && !tftpRunning && void toggle());

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-4 p-5">
        <div className="grid gap-4 md:grid-cols-[2fr_1fr]">
          <Field label={t("devices.tftp.dirLabel")} hint={t("devices.tftp.dirHint")}>
            <Input
              mono
              placeholder="/home/me/tftproot"
              value={dir}
              disabled={tftpRunning}
              onChange={(e) => setDir(e.target.value)}
              onKeyDown={startOnEnter}
            />
          </Field>
          <Field label={t("devices.tftp.portLabel")} hint={t("devices.tftp.portHint")}>
            <Input
              mono
              placeholder="6900"
              value={portText}
              disabled={tftpRunning}
              onChange={(e) => setPortText(e.target.value)}
              onKeyDown={startOnEnter}
            />
          </Field>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <Button
            variant="outline"
            size="sm"
            title={t("devices.tftp.allowWrqTitle")}
            aria-pressed={writable}
            disabled={tftpRunning}
            onClick={() => setWritable((w) => !w)}
          >
            {writable ? <ArrowUp aria-hidden="true" /> : <ArrowDown aria-hidden="true" />}
            {writable ? t("devices.tftp.readWrite") : t("devices.tftp.readOnly")}
          </Button>
          <ServiceSwitch
            running={tftpRunning}
            busy={busy}
            onToggle={toggle}
            status={t("devices.tftp.serving", {
              port: tftpPort,
              mode: (tftpServing?.writable ?? writable) ? t("devices.tftp.modeReadWrite") : t("devices.tftp.modeReadOnly"),
            })}
            startLabel={t("devices.tftp.startButton")}
            stopLabel={t("devices.tftp.stopButton")}
          />
        </div>
      </Card>
      {error && <ErrorNote message={error} />}
      <LogPane
        title={t("devices.tftp.transferLog")}
        entries={tftpTransfers}
        clearLabel={t("devices.syslog.clearButton")}
        onClear={tftpTransfers.length > 0 ? () => DeviceServicesStore.getState().clearTransfers() : undefined}
        empty={emptyLog(t, "devices.tftp", FolderOpen, tftpRunning)}
        listClassName="text-sm"
        entryClassName="items-center gap-3"
        renderEntry={(x) => (
          <>
            {x.direction === "read" ? (
              <ArrowDown className="size-4 text-info" aria-label={t("devices.tftp.directionRead")} />
            ) : (
              <ArrowUp className="size-4 text-primary" aria-label={t("devices.tftp.directionWrite")} />
            )}
            <span className="flex min-w-0 flex-1 flex-col">
              <span className="truncate font-mono" title={x.filename}>
                {x.filename}
              </span>
              {x.status === "error" && (
                <span className="text-xs [overflow-wrap:anywhere] text-destructive" data-testid="tftp-reason">
                  {x.error ? errorText(x.error) : t("devices.tftp.transferFailed")}
                </span>
              )}
            </span>
            <span className="font-mono text-muted-foreground">{x.peer}</span>
            <span className="w-20 text-right font-mono">{formatSize(x.bytes)}</span>
            {x.status === "done" ? (
              <Check className="size-4 text-success" aria-label={t("devices.tftp.transferDone")} />
            ) : x.status === "error" ? (
              <X className="size-4 text-destructive" aria-label={t("devices.tftp.transferFailed")} />
            ) : (
              <Badge variant="secondary">{t("devices.tftp.transferRunning")}</Badge>
            )}
          </>
        )}
      />
    </div>
  );
}
