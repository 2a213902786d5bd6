// Connection lists received from another machine are untrusted input: only
// plain, bounded records of the two network protocols get through.
import type { ConnectionInput } from "./vaultStore";

export type ImportedConnection = Omit<ConnectionInput, "id">;

export type ImportCheck = { ok: true; records: ImportedConnection[] } | { ok: false; error: string };

const MAX_RECORDS = 200;
const MAX_TEXT = 255;
const PROTOCOLS = ["ssh", "telnet"];
const AUTH_KINDS = ["password", "key", "none"];

class Rejected extends Error {}

function text(value: unknown, field: string, mayBeEmpty = false): string {
  if (typeof value !== "string") throw new Rejected(`"${field}" must be a string`);
  if (value.length > MAX_TEXT) throw new Rejected(`"${field}" exceeds ${MAX_TEXT} characters`);
  if (!mayBeEmpty && value.trim() === "") throw new Rejected(`"${field}" must not be empty`);
  return value;
}

function port(value: unknown): number {
  let n = NaN;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim() !== "") n = Number(value);
  if (!Number.isInteger(n) || n < 1 || n > 65535) throw new Rejected(`"port" must be an integer between 1 and 65535`);
  return n;
}

function record(value: unknown, i: number): ImportedConnection {
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Rejected(`record ${i} is not an object`);
  const r = value as Record<string, unknown>;
  const protocol = text(r.protocol, "protocol");
  const authKind = text(r.authKind, "authKind");
  if (!PROTOCOLS.includes(protocol)) throw new Rejected(`record ${i}: unknown protocol "${protocol}"`);
  if (!AUTH_KINDS.includes(authKind)) throw new Rejected(`record ${i}: unknown authKind "${authKind}"`);
  try {
    const name = text(r.name, "name");
    const host = text(r.host, "host");
    const p = port(r.port);
    const username = text(r.username, "username", true);
    return { name, protocol, host, port: p, username, authKind };
  } catch (e) {
    throw new Rejected(`record ${i}: ${(e as Error).message}`);
  }
}

export function checkConnectionImport(data: unknown): ImportCheck {
  if (!Array.isArray(data)) return { ok: false, error: "Imported data must be an array of connections" };
  if (data.length > MAX_RECORDS) return { ok: false, error: `Too many connections (max ${MAX_RECORDS})` };
  try {
    return { ok: true, records: data.map(record) };
  } catch (e) {
    if (e instanceof Rejected) return { ok: false, error: e.message };
    throw e;
  }
}
