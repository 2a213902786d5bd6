import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { ShieldAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { errorText } from "../../lib/bridge";
import { Button, placeFocus } from "../../kit";
import { Modal } from "./Modal";
import { focusPane } from "./paneFocus";
import { PaneStore, type PaneId } from "../../features/terminal/panes";

// In a pane narrower than a label, the label wraps inside its button rather than being cut.
const WRAPPING = "h-auto min-h-8 max-w-full py-1 text-left whitespace-normal";

/**
 * A refused, changed host key, said once in its pane: both fingerprints with the Forget action beside them,
 * forgetting the stored key only after a confirmation.
 */
export function HostKeyNotice({ paneId, actions, footer }: { paneId: PaneId; actions?: ReactNode; footer?: ReactNode }) {
  const { t } = useTranslation("common");
  const change = PaneStore((s) => s.panes[paneId].hostKeyChange);
  const connectionId = PaneStore((s) => s.panes[paneId].connectionId);
  // An ended session's row offers Reconnect already: one button to connect again.
  const ended = PaneStore((s) => s.panes[paneId].ended !== null);
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [forgotten, setForgotten] = useState(false);
  const notice = useRef<HTMLDivElement>(null);

  // The refused session's terminal goes out of sight with the keys it had: the notice takes them, on its
  // safe action (`data-safe` among the pane's actions), unless the user is at work elsewhere.
  useLayoutEffect(() => {
    const box = notice.current;
    if (!change || !box) return;
    const now = document.activeElement;
    const pane = box.closest("[data-pane]");
    if (now && now !== document.body && now.isConnected && !pane?.contains(now)) return;
    placeFocus(box.querySelector<HTMLElement>("[data-safe]") ?? box.querySelector<HTMLElement>("button"));
  }, [change]);

  if (forgotten && !change) {
    return (
      <div
        role="status"
        className="flex flex-wrap items-center gap-2 rounded-md border border-border bg-surface-container-low px-2 py-1 text-xs"
      >
        <span className="flex-1">{t("terminal.hostKey.forgotten")}</span>
        {connectionId && !ended && (
          <Button size="sm" variant="secondary" onClick={() => PaneStore.getState().connect(paneId, connectionId)}>
            {t("terminal.hostKey.reconnect")}
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={() => setForgotten(false)}>
          {t("terminal.dismiss")}
        </Button>
      </div>
    );
  }
  if (!change) return null;

  const forget = async () => {
    setBusy(true);
    setError(null);
    try {
      await PaneStore.getState().forgetHostKey(paneId);
      setForgotten(true);
      // the notice's buttons are gone: the pane's terminal has the keys (its Enter connects again)
      requestAnimationFrame(() => focusPane(paneId));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
      setConfirming(false);
    }
  };

  return (
    // The actions stay in sight; what is said scrolls under them when the pane is small.
    <div
      ref={notice}
      role="alert"
      className="flex min-h-0 flex-1 flex-col gap-1 rounded-md border border-destructive/30 bg-destructive/10 px-2 py-1 text-xs"
    >
      <div className="flex shrink-0 flex-wrap items-center gap-1">
        <Button size="sm" variant="outline" className={WRAPPING} disabled={busy} onClick={() => setConfirming(true)}>
          {t("terminal.hostKey.forget")}
        </Button>
        {actions}
      </div>
      {confirming && (
        // Asked apart from the notice: its answers never stand where the button that asked it stood.
        <Modal title={t("terminal.hostKey.forget").replace(/…$/, "")} onClose={() => setConfirming(false)} question>
          <p className="text-sm">{t("terminal.hostKey.confirm", { host: change.host })}</p>
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="ghost" data-safe onClick={() => setConfirming(false)}>
              {t("terminal.cancel")}
            </Button>
            <Button size="sm" variant="destructive" onClick={() => void forget()}>
              {t("terminal.hostKey.confirmButton")}
            </Button>
          </div>
        </Modal>
      )}
      <div className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto">
        <span className="flex items-center gap-2 font-semibold text-destructive">
          <ShieldAlert aria-hidden="true" className="size-4 shrink-0" />
          <span>{t("terminal.hostKey.title", { host: change.host })}</span>
        </span>
        <dl className="grid min-w-0 grid-cols-[auto_1fr] gap-x-2 font-mono">
          <dt className="font-sans text-on-surface-variant">{t("terminal.hostKey.stored")}</dt>
          <dd className="break-all">{change.expected}</dd>
          <dt className="font-sans text-on-surface-variant">{t("terminal.hostKey.offered")}</dt>
          <dd className="break-all">{change.got}</dd>
        </dl>
        <p className="text-on-surface">{t("terminal.hostKey.body")}</p>
        {error && <p className="text-destructive">{error}</p>}
        {footer}
      </div>
    </div>
  );
}
