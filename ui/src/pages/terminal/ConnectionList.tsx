import { useRef, useState } from "react";
import { KeyRound, Lock, Pencil, Plus, Send, Trash2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, IconButton, placeFocus } from "../../kit";
import { Modal } from "./Modal";
import { focusPane } from "./paneFocus";
import { PaneStore } from "../../features/terminal/panes";
import { VaultStore, type ConnectionSummary } from "../../features/terminal/vaultStore";

export function ConnectionList({
  onNew,
  onEdit,
  onKeygen,
  onBeam,
}: {
  onNew: () => void;
  onEdit: (c: ConnectionSummary) => void;
  onKeygen: () => void;
  onBeam: () => void;
}) {
  const { t } = useTranslation("common");
  const connections = VaultStore((s) => s.connections);
  const activeConnection = PaneStore((s) => s.panes[s.activePaneId].connectionId);
  // A connection chosen for a pane whose session is live waits for the user's word.
  const [replacing, setReplacing] = useState<ConnectionSummary | null>(null);
  const [deleting, setDeleting] = useState<ConnectionSummary | null>(null);
  const list = useRef<HTMLElement>(null);
  const newButton = useRef<HTMLButtonElement>(null);
  // Whatever gesture chose it, the session's terminal has the keys: a pane that mounts one takes them as it
  // shows, one already showing it (the second click of a double-click) gets them back.
  const choose = (c: ConnectionSummary) => {
    if (PaneStore.getState().choose(c.id) === "ask") setReplacing(c);
    else focusPane(PaneStore.getState().activePaneId);
  };

  return (
    <aside ref={list} className="flex w-64 shrink-0 flex-col gap-2 overflow-y-auto border-r border-border p-3">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold text-text-heading">{t("terminal.list.title")}</h2>
        <Button size="sm" variant="ghost" title={t("terminal.list.lockTitle")} onClick={() => void VaultStore.getState().lockVault()}>
          <Lock /> {t("terminal.list.lock")}
        </Button>
      </div>
      <Button ref={newButton} size="sm" onClick={onNew}>
        <Plus /> {t("terminal.list.new")}
      </Button>
      <div className="flex gap-2">
        <Button size="sm" variant="secondary" className="flex-1" onClick={onKeygen}>
          <KeyRound /> {t("terminal.list.keygen")}
        </Button>
        <Button size="sm" variant="secondary" className="flex-1" onClick={onBeam}>
          <Send /> {t("terminal.beam")}
        </Button>
      </div>
      {connections.length === 0 && <p className="text-xs text-on-surface-variant">{t("terminal.list.empty")}</p>}
      <ul className="flex flex-col gap-1">
        {connections.map((c) => (
          <Row
            key={c.id}
            c={c}
            active={c.id === activeConnection}
            onChoose={() => choose(c)}
            onEdit={() => onEdit(c)}
            onDelete={() => setDeleting(c)}
          />
        ))}
      </ul>
      {replacing && <ReplaceSession next={replacing} onClose={() => setReplacing(null)} />}
      {deleting && (
        <DeleteConnection
          c={deleting}
          onClose={() => setDeleting(null)}
          onDeleted={(at) => {
            // The row and its buttons are gone: the keyboard goes on from its neighbour (the next row, else
            // the one before), else from New connection; never from Lock, where Return would lock the vault.
            const box = list.current;
            if (!box || document.activeElement?.closest("[role=dialog]")) return;
            const rows = box.querySelectorAll<HTMLElement>("[data-row]");
            placeFocus(rows[at] ?? rows[at - 1] ?? newButton.current);
          }}
        />
      )}
    </aside>
  );
}

/** Asks before a live session gives way to another connection in the same pane. */
function ReplaceSession({ next, onClose }: { next: ConnectionSummary; onClose: () => void }) {
  const { t } = useTranslation("common");
  const paneId = PaneStore((s) => s.activePaneId);
  const liveId = PaneStore((s) => s.panes[s.activePaneId].connectionId);
  // a serial port by its path and speed, as the pane's title names it
  const serial = PaneStore((s) => s.panes[s.activePaneId].serial);
  const live = VaultStore((s) => s.connections.find((c) => c.id === liveId));
  const pane = paneId.toUpperCase();
  return (
    <Modal title={t("terminal.replace.title")} onClose={onClose} question>
      <p className="text-sm">
        {t("terminal.replace.body", { pane, live: serial ? `${serial.path} @ ${serial.baud}` : (live?.name ?? ""), next: next.name })}
      </p>
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" data-safe onClick={onClose}>
          {t("terminal.cancel")}
        </Button>
        <Button
          size="sm"
          onClick={() => {
            PaneStore.getState().connect(paneId, next.id);
            onClose();
          }}
        >
          {t("terminal.replace.confirm")}
        </Button>
      </div>
    </Modal>
  );
}

/** Asks before a saved connection is deleted for good. */
function DeleteConnection({
  c,
  onClose,
  onDeleted,
}: {
  c: ConnectionSummary;
  onClose: () => void;
  /** With the place the row had in the list. */
  onDeleted: (at: number) => void;
}) {
  const { t } = useTranslation("common");
  return (
    <Modal title={t("terminal.list.deleteTitle", { name: c.name })} onClose={onClose} question>
      <p className="text-sm">
        {c.name} · {c.host} · {c.protocol.toUpperCase()}
      </p>
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" data-safe onClick={onClose}>
          {t("terminal.cancel")}
        </Button>
        <Button
          size="sm"
          variant="destructive"
          onClick={() => {
            const at = VaultStore.getState().connections.findIndex((x) => x.id === c.id);
            onClose();
            void VaultStore.getState()
              .deleteConnection(c.id)
              .finally(() => requestAnimationFrame(() => onDeleted(at)));
          }}
        >
          {t("terminal.delete")}
        </Button>
      </div>
    </Modal>
  );
}

function Row({
  c,
  active,
  onChoose,
  onEdit,
  onDelete,
}: {
  c: ConnectionSummary;
  active: boolean;
  onChoose: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation("common");
  return (
    <li
      className={`group flex items-center gap-1 rounded-lg px-2 py-1.5 text-xs ${active ? "bg-primary/10 ring-1 ring-primary/40" : "hover:bg-surface-container-high"}`}
    >
      {/* A press on the row never takes the keys from the terminal it opened; keys still reach the row by Tab. */}
      <button
        type="button"
        data-row
        className="flex min-w-0 flex-1 flex-col rounded-md text-left outline-none focus-visible:ring-2 focus-visible:ring-ring"
        onMouseDown={(e) => e.preventDefault()}
        onClick={onChoose}
      >
        <span className="truncate font-medium text-on-surface">{c.name}</span>
        <span className="truncate text-on-surface-variant">
          {c.host} · {c.protocol.toUpperCase()}
        </span>
      </button>
      {/* a press on Edit or Delete leaves the keys where they were too: they come back there after */}
      <div className="flex opacity-0 group-focus-within:opacity-100 group-hover:opacity-100" onMouseDown={(e) => e.preventDefault()}>
        <IconButton label={t("terminal.edit")} onClick={onEdit}>
          <Pencil />
        </IconButton>
        <IconButton label={t("terminal.delete")} onClick={onDelete}>
          <Trash2 />
        </IconButton>
      </div>
    </li>
  );
}
