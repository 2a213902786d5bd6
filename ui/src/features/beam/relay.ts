// The public relay that carries remote beams. Outside service: tests point `base` at 127.0.0.1.
export const BEAM_RELAY = { base: "wss://relay.vextorin.app" };

/** Fixed salt of the channel derivation; used for nothing else. */
export const CHANNEL_SALT = "vextorin beam relay channel v2";
export const CHANNEL_ITERATIONS = 600_000;

/**
 * Both ends meet on 16 hex digits of PBKDF2-HMAC-SHA-256(passcode, CHANNEL_SALT, 600,000 rounds):
 * whoever sees the channel name (the relay, a proxy) must still search the passcodes the slow way.
 */
export async function channelName(passcode: string): Promise<string> {
  const encoder = new TextEncoder();
  const base = await crypto.subtle.importKey("raw", encoder.encode(passcode), "PBKDF2", false, ["deriveBits"]);
  const bits = await crypto.subtle.deriveBits(
    { name: "PBKDF2", hash: "SHA-256", salt: encoder.encode(CHANNEL_SALT), iterations: CHANNEL_ITERATIONS },
    base,
    64,
  );
  return Array.from(new Uint8Array(bits), (b) => b.toString(16).padStart(2, "0")).join("");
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
