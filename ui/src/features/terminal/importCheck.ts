// Connection lists received from another machine are untrusted input: only
// plain, bounded records of the two network protocols get through.
import { english, message, type Message } from "../../i18n/message";
import type { ConnectionInput } from "./types";

export type ImportedConnection = Omit<ConnectionInput, "id">;

/** `error` is the English text (the beam dialog's notes stay English); `reason` says it in any language. */
export type ImportCheck = { ok: true; records: ImportedConnection[] } | { ok: false; error: string; reason: Message };

const MAX_RECORDS = 200;
const MAX_TEXT = 255;
const PROTOCOLS = ["ssh", "telnet"];
const AUTH_KINDS = ["password", "key", "none"];

class Rejected extends Error {
  constructor(readonly reason: Message) {
    super(english(reason));
  }
}

const reject = (key: string, values?: Message["values"]) => new Rejected(message(`terminal.importReasons.${key}`, values));

function text(value: unknown, field: string, mayBeEmpty = false): string {
  if (typeof value !== "string") throw reject("notString", { field });
  if (value.length > MAX_TEXT) throw reject("tooLong", { field, max: MAX_TEXT });
  if (!mayBeEmpty && value.trim() === "") throw reject("empty", { field });
  return value;
}

function port(value: unknown): number {
  let n = NaN;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim() !== "") n = Number(value);
  if (!Number.isInteger(n) || n < 1 || n > 65535) throw reject("badPort", { field: "port" });
  return n;
}

function record(value: unknown, i: number): ImportedConnection {
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw reject("notObject", { index: i });
  const r = value as Record<string, unknown>;
  const protocol = text(r.protocol, "protocol");
  const authKind = text(r.authKind, "authKind");
  if (!PROTOCOLS.includes(protocol)) throw reject("unknownProtocol", { index: i, value: protocol });
  if (!AUTH_KINDS.includes(authKind)) throw reject("unknownAuthKind", { index: i, value: authKind });
  try {
    const name = text(r.name, "name");
    const host = text(r.host, "host");
    const p = port(r.port);
    const username = text(r.username, "username", true);
    return { name, protocol, host, port: p, username, authKind };
  } catch (e) {
    throw e instanceof Rejected ? reject("inRecord", { index: i, reason: e.reason }) : e;
  }
}

export function checkConnectionImport(data: unknown): ImportCheck {
  const refuse = (e: Rejected): ImportCheck => ({ ok: false, error: e.message, reason: e.reason });
  if (!Array.isArray(data)) return refuse(reject("notArray"));
  if (data.length > MAX_RECORDS) return refuse(reject("tooMany", { max: MAX_RECORDS }));
  try {
    return { ok: true, records: data.map(record) };
  } catch (e) {
    if (e instanceof Rejected) return refuse(e);
    throw e;
  }
}

/** A connection list received by beam: the records, or why the import is refused (in English, as the dialog shows it). */
export function checkBeamedConnections(data: unknown): { ok: true; data: ImportedConnection[] } | { ok: false; error: string } {
  const checked = checkConnectionImport(data);
  return checked.ok ? { ok: true, data: checked.records } : { ok: false, error: `Import rejected: ${checked.error}` };
}
