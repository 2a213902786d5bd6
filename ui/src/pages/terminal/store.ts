// Placeholder of the terminal page's store with its shared exports; the terminal
// page's own version replaces it.
import { create } from "zustand";

interface ConnectionRecord {
  name: string;
  protocol: string;
  host: string;
  port: number;
  username: string;
  authKind: string;
}

interface TerminalState {
  connections: unknown[];
}

export const TerminalStore = create<TerminalState>(() => ({ connections: [] }));

export function launchRemediation(_script: string): void {}

export function VaultIdleLock() {
  return { warning: false, secondsLeft: 0, stayUnlocked: () => {} };
}

const MAX_RECORDS = 200;
const MAX_CHARS = 255;

function textError(value: unknown, member: string, allowEmpty = false): string | null {
  if (typeof value !== "string") return `"${member}" must be a string`;
  if ([...value].length > MAX_CHARS) return `"${member}" exceeds ${MAX_CHARS} characters`;
  if (!allowEmpty && value.trim() === "") return `"${member}" must not be empty`;
  return null;
}

function portOf(value: unknown): number | null {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof n === "number" && Number.isInteger(n) && n >= 1 && n <= 65535 ? n : null;
}

/** Checks connection records received from another machine; the first broken rule ends it. */
export function checkConnectionImport(value: unknown): { ok: ConnectionRecord[] } | { error: string } {
  if (!Array.isArray(value)) return { error: "Imported data must be an array of connections" };
  if (value.length > MAX_RECORDS) return { error: `Too many connections (max ${MAX_RECORDS})` };
  const ok: ConnectionRecord[] = [];
  for (let i = 0; i < value.length; i++) {
    const r = value[i] as Record<string, unknown>;
    if (typeof r !== "object" || r === null || Array.isArray(r)) return { error: `record ${i} is not an object` };
    const bad = textError(r.protocol, "protocol") ?? textError(r.authKind, "authKind");
    if (bad) return { error: bad };
    if (r.protocol !== "ssh" && r.protocol !== "telnet") {
      return { error: `record ${i}: unknown protocol "${r.protocol as string}"` };
    }
    if (!["password", "key", "none"].includes(r.authKind as string)) {
      return { error: `record ${i}: unknown authKind "${r.authKind as string}"` };
    }
    const badText = textError(r.name, "name") ?? textError(r.host, "host");
    if (badText) return { error: `record ${i}: ${badText}` };
    const port = portOf(r.port);
    if (port === null) return { error: `record ${i}: "port" must be an integer between 1 and 65535` };
    const badUser = textError(r.username, "username", true);
    if (badUser) return { error: `record ${i}: ${badUser}` };
    ok.push({
      name: r.name as string,
      protocol: r.protocol as string,
      host: r.host as string,
      port,
      username: r.username as string,
      authKind: r.authKind as string,
    });
  }
  return { ok };
}
