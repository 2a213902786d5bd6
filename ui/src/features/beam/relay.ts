// The public relay that carries remote beams. Outside service: tests point `base` at 127.0.0.1.
export const BEAM_RELAY = { base: "wss://relay.vextorin.app" };

/** First 16 hex digits of SHA-256(passcode): both ends meet on it, the relay never sees the passcode. */
export async function channelName(passcode: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(passcode)));
  return Array.from(digest.subarray(0, 8), (b) => b.toString(16).padStart(2, "0")).join("");
}

export function relayUrl(channel: string): string {
  return `${BEAM_RELAY.base}/wss/v2/1/${channel}/`;
}

export interface RelayMessage {
  action?: unknown;
  data?: unknown;
}

/** A relay frame as an object; null when the frame is not JSON text. */
export function parseRelayMessage(frame: unknown): RelayMessage | null {
  if (typeof frame !== "string") return null;
  try {
    const value: unknown = JSON.parse(frame);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as RelayMessage) : {};
  } catch {
    return null;
  }
}

/** Closes once frames already handed to `send` have left (bounded wait), so a last reply is not cut off. */
export function closeWhenSent(ws: WebSocket, maxWaitMs = 2000): void {
  const until = Date.now() + maxWaitMs;
  const attempt = () => {
    if (ws.readyState === WebSocket.OPEN && ws.bufferedAmount > 0 && Date.now() < until) {
      setTimeout(attempt, 10);
      return;
    }
    ws.close();
  };
  attempt();
}
