import type { Message } from "../../i18n/message";
import { isDesktopShell } from "../../lib/bridge";

/** What the dialog hands each of its four views. */
export interface BeamContext {
  type: string;
  payload: string;
  /** False once the dialog has closed: late answers must not start or import anything. */
  alive: { readonly current: boolean };
  /** The failure as it came (a thrown error, a text, or a message); the dialog words it when shown. */
  setError: (failure: unknown) => void;
  setSuccess: (text: string | Message | null) => void;
  clearTexts: () => void;
  /** Runs the import check; on success calls `beforeImport`, then the opener's import function. */
  importEnvelope: (envelope: unknown, beforeImport?: () => void) => boolean;
  relay: RelayHub;
}

/** The dialog's one relay connection. */
export interface RelayHub {
  /** Closes the open connection, stops nearby sharing and listening, opens a new one. */
  open: (channel: string) => WebSocket;
  /** Closes `ws` if it is the open connection (any open connection without an argument). */
  close: (ws?: WebSocket) => void;
}

/** Best-effort back-end call: only in the desktop shell, failures ignored. */
export function quietCall(call: () => Promise<unknown>): void {
  if (!isDesktopShell()) return;
  call().catch(() => {});
}
