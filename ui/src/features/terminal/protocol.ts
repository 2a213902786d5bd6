import { terminalStatus } from "./commands";

/** The session's bytes travel as Base64 text. */
export function decodeBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/** A pane's session as its view finds it again: the output it kept, ending at `end` among all it sent. */
export interface KeptSession {
  alive: boolean;
  kept: Uint8Array;
  end: number;
  /** Why it ended, when it has. */
  ended: string | null;
  /** The session the output is from, when the back end names it. */
  session: number | null;
}

/**
 * Takes up a pane's session that outlived its view, running or ended, when it is still the connection the
 * pane had; null when the back end holds none for it.
 */
export async function reattachSession(paneId: string, connectionId: string): Promise<KeptSession | null> {
  try {
    const st = await terminalStatus({ paneId });
    if (st.connectionId !== connectionId) return null;
    const kept = st.buffer ? decodeBase64(st.buffer) : new Uint8Array();
    return {
      alive: st.alive,
      kept,
      end: typeof st.end === "number" ? st.end : kept.length,
      ended: st.ended ?? null,
      session: st.session ?? null,
    };
  } catch {
    return null;
  }
}

/**
 * Joins live output to what was written from the kept buffer by position: a chunk, or its part, that the
 * view has already shown is dropped, so each byte is written once and in order.
 */
export function unseenPart(bytes: Uint8Array, offset: number | null, shownUpTo: number): Uint8Array {
  if (offset === null || offset >= shownUpTo) return bytes;
  return bytes.subarray(Math.min(bytes.length, shownUpTo - offset));
}
