import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../kit";
import { Modal } from "./Modal";
import { SerialPortFields } from "./SerialPorts";
import { PaneStore, storedLastSerial, type PaneId } from "../../features/terminal/panes";

export function SerialDialog({ paneId, onClose }: { paneId: PaneId; onClose: () => void }) {
  const { t } = useTranslation("common");
  // The port and speed used last come first again, in this run or an earlier one.
  const kept = PaneStore((s) => s.lastSerial);
  const [last] = useState(() => kept ?? storedLastSerial());
  const [path, setPath] = useState(last?.path ?? "");
  const [baud, setBaud] = useState(last?.baud ?? 9600);
  const open = () => {
    if (!path.trim()) return;
    PaneStore.getState().openSerial(paneId, path.trim(), baud);
    onClose();
  };
  // A form: Enter in the path opens the port, as the button does.
  return (
    <Modal title={t("terminal.serial.title")} onClose={onClose}>
      <form
        className="contents"
        onSubmit={(e) => {
          e.preventDefault();
          open();
        }}
      >
        <SerialPortFields kept={last?.path ?? ""} baud={baud} onPath={setPath} onBaud={setBaud} />
        <p className="text-xs text-on-surface-variant">{t("terminal.serial.note")}</p>
        <div className="flex justify-end gap-2">
          <Button variant="ghost" size="sm" onClick={onClose}>
            {t("terminal.cancel")}
          </Button>
          <Button type="submit" size="sm" disabled={!path.trim()}>
            {t("terminal.serial.open")}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
