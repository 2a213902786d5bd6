import { rawErrorText } from "../../lib/bridge";
import { PayloadCipher } from "../../lib/cipher/payloadCipher";
import type { RemoteCheckRequest, RemoteCheckResult } from "./types";

// Endpoint of the hosted relay function ("https://…/functions/v1/xuqa-relay") and the hosting
// backend's public API key, fixed per release. Both empty: same-device mode, blobs stay in this
// web view's local storage. A deployment must also allow the endpoint in the page's connect-src.
export const RELAY_URL = "";
export const RELAY_API_KEY = "";

/** The settings in force; tests point them at a local stand-in. */
export const relaySettings = {
  url: RELAY_URL,
  apiKey: RELAY_API_KEY,
  timeoutMs: 12_000,
};

export type Slot = "job" | "result";

export const LOOPBACK_PREFIX = "vextorin_remote_relay_";
export const TIMEOUT_TEXT = "Relay request timed out — check your connection.";
export const DECRYPT_TEXT = "Could not decrypt — the code/link may be wrong.";

export function isLoopbackRelay(): boolean {
  return !relaySettings.url || !relaySettings.apiKey;
}

function loopbackKey(id: string, slot: Slot): string {
  return `${LOOPBACK_PREFIX}${id}_${slot}`;
}

function endpoint(id: string, slot: Slot): string {
  return `${relaySettings.url}?id=${encodeURIComponent(id)}&slot=${slot}`;
}

function authHeaders(): Record<string, string> {
  return { apikey: relaySettings.apiKey, authorization: `Bearer ${relaySettings.apiKey}` };
}

/** The limit covers the wait for a response, not the reading of its body. */
async function fetchWithLimit(url: string, init: RequestInit): Promise<Response> {
  const abort = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    abort.abort();
  }, relaySettings.timeoutMs);
  try {
    return await fetch(url, { ...init, signal: abort.signal });
  } catch (e) {
    throw new Error(timedOut ? TIMEOUT_TEXT : rawErrorText(e));
  } finally {
    clearTimeout(timer);
  }
}

export async function relayPut(id: string, slot: Slot, blob: string): Promise<void> {
  if (isLoopbackRelay()) {
    try {
      localStorage.setItem(loopbackKey(id, slot), blob);
    } catch (e) {
      throw new Error(`loopback relay write failed: ${rawErrorText(e)}`);
    }
    return;
  }
  const res = await fetchWithLimit(endpoint(id, slot), {
    method: "POST",
    headers: { "content-type": "application/json", ...authHeaders() },
    body: JSON.stringify({ blob }),
  });
  if (res.status < 200 || res.status > 299) throw new Error(`relay rejected ${slot} (${res.status})`);
}

export async function relayGet(id: string, slot: Slot): Promise<string | null> {
  if (isLoopbackRelay()) {
    try {
      return localStorage.getItem(loopbackKey(id, slot));
    } catch {
      return null;
    }
  }
  const res = await fetchWithLimit(endpoint(id, slot), { method: "GET", headers: authHeaders() });
  if (res.status === 404 || res.status === 204) return null;
  if (res.status < 200 || res.status > 299) throw new Error(`relay fetch failed (${res.status})`);
  const body: unknown = JSON.parse(await res.text());
  const blob = typeof body === "object" && body !== null ? (body as { blob?: unknown }).blob : undefined;
  return typeof blob === "string" && blob !== "" ? blob : null;
}

export async function seal(type: string, data: unknown, key: string): Promise<string> {
  return PayloadCipher.encrypt(JSON.stringify({ type, data }), key);
}

export async function openBlob(blob: string | null, key: string): Promise<unknown> {
  if (blob === null) return null;
  let envelope: unknown;
  try {
    envelope = JSON.parse(await PayloadCipher.decrypt(blob, key));
  } catch {
    throw new Error(DECRYPT_TEXT);
  }
  const data = typeof envelope === "object" && envelope !== null ? (envelope as { data?: unknown }).data : undefined;
  return data === undefined ? null : data;
}

export const RelayClient = {
  async putRequest(request: RemoteCheckRequest, key: string): Promise<void> {
    await relayPut(request.id, "job", await seal("check-request", request, key));
  },
  async getRequest(id: string, key: string): Promise<unknown> {
    return openBlob(await relayGet(id, "job"), key);
  },
  async putResult(result: RemoteCheckResult, key: string): Promise<void> {
    await relayPut(result.requestId, "result", await seal("check-result", result, key));
  },
  async getResult(id: string, key: string): Promise<unknown> {
    return openBlob(await relayGet(id, "result"), key);
  },
};
