// Adding, changing and importing saved connections, apart from the dialogs that ask for them.
import type { Message } from "../../i18n/message";
import { checkConnectionImport } from "./importCheck";
import { PaneStore } from "./panes";
import type { ConnectionInput, ConnectionSummary } from "./types";
import { VaultStore } from "./vaultStore";

/** Saves the editor's form; a blank secret or passphrase keeps the stored one. */
export async function saveEditedConnection(
  editing: ConnectionSummary | null,
  form: Omit<ConnectionInput, "id">,
  secret: string,
  passphrase: string,
): Promise<void> {
  await VaultStore.getState().saveConnection(
    { ...(editing ? { id: editing.id } : {}), ...form },
    secret || null,
    form.authKind === "key" && passphrase ? passphrase : null,
  );
}

/** A serial port is not saved: it opens straight in the active pane. */
export function openSerialInActivePane(path: string, baud: number): void {
  const panes = PaneStore.getState();
  panes.openSerial(panes.activePaneId, path, baud);
}

/** Saves each received connection, or answers why the list was refused whole. */
export function importConnections(data: unknown): Message | null {
  const checked = checkConnectionImport(data);
  if (!checked.ok) return checked.reason;
  void (async () => {
    for (const r of checked.records) {
      try {
        await VaultStore.getState().saveConnection(r, null, null);
      } catch (e) {
        console.warn("saving an imported connection failed:", e);
      }
    }
  })();
  return null;
}
