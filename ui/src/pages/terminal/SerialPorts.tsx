import { useCallback, useEffect, useState } from "react";
import { RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { listSerialPorts, type SerialPort } from "../../features/terminal/commands";
import { Button, Field, Select } from "../../kit";

export const BAUD_RATES = [9600, 19200, 38400, 57600, 115200];

/** Port and speed choice shared by the serial dialog and the connection editor. */
export function SerialPortFields({
  path,
  baud,
  onPath,
  onBaud,
}: {
  path: string;
  baud: number;
  onPath: (p: string) => void;
  onBaud: (b: number) => void;
}) {
  const { t } = useTranslation("common");
  const [ports, setPorts] = useState<SerialPort[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);

  const refresh = useCallback(async () => {
    if (!isDesktopShell()) return;
    setLoading(true);
    setError(null);
    try {
      const list = await listSerialPorts();
      setPorts(list);
      onPath(list.some((p) => p.path === path) ? path : (list[0]?.path ?? ""));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
    // the chosen path is read once per listing on purpose
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [onPath]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const empty = ports !== null && ports.length === 0;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-end gap-2">
        <Field label={t("terminal.serial.port")} className="flex-1">
          <Select value={path} onChange={(e) => onPath(e.target.value)} disabled={!ports?.length}>
            {empty || !ports ? <option value="">{t("terminal.serial.noPorts")}</option> : null}
            {ports?.map((p) => (
              <option key={p.path} value={p.path}>
                {p.label}
              </option>
            ))}
          </Select>
        </Field>
        <Button
          variant="secondary"
          size="icon"
          title={t("terminal.serial.refresh")}
          aria-label={t("terminal.serial.refresh")}
          onClick={() => void refresh()}
          loading={loading}
        >
          <RefreshCw />
        </Button>
      </div>
      {!isDesktopShell() && <p className="text-xs text-on-surface-variant">{t("terminal.serial.desktopOnly")}</p>}
      {empty && <p className="text-xs text-on-surface-variant">{t("terminal.serial.none")}</p>}
      {error && (
        <p role="alert" className="text-xs text-destructive">
          {error}
        </p>
      )}
      <Field label={t("terminal.serial.baud")}>
        <Select value={String(baud)} onChange={(e) => onBaud(Number(e.target.value))}>
          {BAUD_RATES.map((b) => (
            <option key={b} value={b}>
              {b}
            </option>
          ))}
        </Select>
      </Field>
    </div>
  );
}
