import { useCallback, useEffect, useRef, useState } from "react";
import { RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { listSerialPorts, type SerialPort } from "../../features/terminal/commands";
import { Button, Field, Input, Select } from "../../kit";

export const BAUD_RATES = [9600, 19200, 38400, 57600, 115200];

/**
 * Port and speed choice shared by the serial dialog and the connection editor. Besides the listed
 * ports a device path can be typed: a /dev/serial/by-id link or a pseudo-terminal is not listed.
 */
export function SerialPortFields({
  kept,
  baud,
  onPath,
  onBaud,
}: {
  /** A path kept from before (the one opened last), offered again. */
  kept: string;
  baud: number;
  onPath: (p: string) => void;
  onBaud: (b: number) => void;
}) {
  const { t } = useTranslation("common");
  const [ports, setPorts] = useState<SerialPort[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  // The field holds only what the user typed (or a path kept from before that is not listed); a listed
  // port is the choice, shown in the list and as the field's placeholder. A typed path wins.
  const [typed, setTyped] = useState(kept);
  const [choice, setChoice] = useState("");
  const touched = useRef(false);
  const typedNow = useRef(typed);
  typedNow.current = typed;
  const wanted = typed.trim() ? typed : choice;
  useEffect(() => onPath(wanted), [wanted, onPath]);

  const refresh = useCallback(async () => {
    if (!isDesktopShell()) return;
    setLoading(true);
    setError(null);
    try {
      const list = await listSerialPorts();
      setPorts(list);
      const isListed = (p: string) => list.some((port) => port.path === p);
      // A kept path found listed becomes the choice, unless the user is already at the field.
      const keptNow = typedNow.current.trim();
      if (!touched.current && keptNow && isListed(keptNow)) {
        setTyped("");
        setChoice(keptNow);
      } else setChoice((c) => (isListed(c) ? c : (list[0]?.path ?? "")));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const empty = ports !== null && ports.length === 0;
  const listed = !typed.trim() && (ports?.some((p) => p.path === choice) ?? false);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-end gap-2">
        <Field label={t("terminal.serial.port")} className="flex-1">
          <Select
            value={listed ? choice : ""}
            onChange={(e) => {
              setTyped("");
              setChoice(e.target.value);
            }}
            disabled={!ports?.length}
          >
            {empty || !ports ? <option value="">{t("terminal.serial.noPorts")}</option> : null}
            {ports?.length && !listed ? (
              <option value="" disabled>
                {t("terminal.serial.typedOption")}
              </option>
            ) : null}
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
      <Field label={t("terminal.serial.path")} hint={t("terminal.serial.pathHint", { example: "/dev/serial/by-id" })}>
        <Input
          mono
          spellCheck={false}
          autoComplete="off"
          placeholder={choice || "/dev/serial/by-id/…"}
          value={typed}
          onFocus={() => (touched.current = true)}
          onChange={(e) => {
            touched.current = true;
            setTyped(e.target.value);
          }}
        />
      </Field>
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
