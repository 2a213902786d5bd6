import { terminalStatus } from "./commands";

/** The session's bytes travel as Base64 text. */
export function decodeBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/**
 * Takes up a pane's session that outlived its view: the output it kept, when the session is alive and
 * still the connection the pane had; null when a new session must be started.
 */
export async function reattachSession(paneId: string, connectionId: string): Promise<Uint8Array | null> {
  try {
    const st = await terminalStatus({ paneId });
    if (st.alive && st.connectionId === connectionId) return st.buffer ? decodeBase64(st.buffer) : new Uint8Array();
  } catch {
    // no session to take up
  }
  return null;
}
