import { boolean, command, ignored, listOf, nullable, number, shape, text, type Check } from "../../lib/command";
import type { ConnectionInput, ConnectionSummary, VaultStatus } from "./types";

// Vault
/** Read leniently: anything but a plain `true` counts as no. */
export const vaultStatus = command<void, Partial<VaultStatus> | null>("vault_status", nullable(shape<Partial<VaultStatus>>({})));
export const vaultInit = command<{ master: string }, void>("vault_init", ignored);
export const vaultUnlock = command<{ master: string }, void>("vault_unlock", ignored);
export const vaultLock = command<void, void>("vault_lock", ignored);
/** Renames a damaged vault file aside (never deletes it); answers the name it is kept under. */
export const vaultMoveAside = command<void, string>("vault_move_aside", text);
export const listConnections = command<void, ConnectionSummary[]>(
  "list_connections",
  listOf<ConnectionSummary>(shape<ConnectionSummary>({ id: text, name: text })),
);
/** Stores a connection and answers its id. */
export const saveConnection = command<{ connection: ConnectionInput; secret: string | null; keyPassphrase: string | null }, string>(
  "save_connection",
  text,
);
export const deleteConnection = command<{ id: string }, void>("delete_connection", ignored);

// Sessions
/** The session a connect started, as its events name it; null when the answer does not say. */
const startedSession: Check<number | null> = (value) => {
  const session = (value as { session?: unknown } | null)?.session;
  return typeof session === "number" ? session : null;
};
export const terminalConnect = command<{ paneId: string; connectionId: string }, number | null>("terminal_connect", startedSession);
export const terminalConnectSerial = command<{ paneId: string; path: string; baud: number }, number | null>(
  "terminal_connect_serial",
  startedSession,
);
export const terminalDisconnect = command<{ paneId: string }, void>("terminal_disconnect", ignored);
export const terminalWrite = command<{ paneId: string; data: string }, void>("terminal_write", ignored);
export const terminalResize = command<{ paneId: string; cols: number; rows: number }, void>("terminal_resize", ignored);
export const terminalForgetHostkey = command<{ host: string; fingerprint: string }, void>("terminal_forget_hostkey", ignored);

export interface SessionStatus {
  connectionId: string | null;
  /** The session the kept output is from, as its events name it. */
  session?: number | null;
  alive: boolean;
  buffer: string;
  /** Where the kept buffer ends among every byte the session sent. */
  end?: number | null;
  /** Why the session ended, once it has. */
  ended?: string | null;
}
/** A pane's running session, if any, with the output it has kept (base64). */
export const terminalStatus = command<{ paneId: string }, SessionStatus>(
  "terminal_status",
  shape<SessionStatus>({
    connectionId: nullable(text),
    session: nullable(number),
    alive: boolean,
    buffer: nullable(text),
    end: nullable(number),
    ended: nullable(text),
  }),
);

// Serial ports and keys
export interface SerialPort {
  path: string;
  kind: string;
  label: string;
}
export const listSerialPorts = command<void, SerialPort[]>("list_serial_ports", listOf<SerialPort>(shape<SerialPort>({ path: text })));

export interface KeyPair {
  privateKey: string;
  publicKey: string;
}
export const generateSshKey = command<{ keyType: string }, KeyPair>(
  "generate_ssh_key",
  shape<KeyPair>({ privateKey: text, publicKey: text }),
);

// Configuration backups
export interface Backup {
  id: string;
  connectionId: string;
  configText: string;
  createdAt: number;
}
export const listBackups = command<{ connectionId: string }, Backup[]>(
  "list_backups",
  listOf<Backup>(shape<Backup>({ id: text, configText: text, createdAt: number })),
);
/** Runs the backup command over SSH and answers its output. */
export const runSshBackup = command<{ connectionId: string; command: string }, string>("run_ssh_backup", text);
export const saveBackup = command<{ connectionId: string; configText: string }, void>("save_backup", ignored);
export const deleteBackup = command<{ id: string }, void>("delete_backup", ignored);
