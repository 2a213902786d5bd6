import { PayloadCipher } from "../../lib/cipher/payloadCipher";

/** Seals {type, data} where data is the page's payload (JSON text) parsed. */
export async function sealEnvelope(type: string, payload: string, passcode: string): Promise<string> {
  const data: unknown = JSON.parse(payload);
  return PayloadCipher.encrypt(JSON.stringify({ type, data }), passcode);
}

/** Opens and parses a sealed envelope; rejects on a wrong passcode, damage, or text that is not JSON. */
export async function openEnvelope(sealed: string, passcode: string): Promise<unknown> {
  return JSON.parse(await PayloadCipher.decrypt(sealed, passcode));
}

export type ImportOutcome = { ok: true; data: unknown } | { ok: false; error: string };

/** What a page checks its received data with before import (a connection list must pass the terminal's check). */
export type ImportCheck = (data: unknown) => ImportOutcome;

/** Decides whether a received envelope may reach the page's import function, and with what. */
export function checkEnvelope(dialogType: string, envelope: unknown, check?: ImportCheck): ImportOutcome {
  const fields = typeof envelope === "object" && envelope !== null ? (envelope as Record<string, unknown>) : {};
  const got = fields.type === undefined || fields.type === null ? "" : String(fields.type);
  if (got !== dialogType) return { ok: false, error: `Data type mismatch: Expected ${dialogType}, got ${got}` };
  return check ? check(fields.data) : { ok: true, data: fields.data };
}
