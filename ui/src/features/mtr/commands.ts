import { command, ignored, nullable, text, type Check } from "../../lib/command";
import { runOf, type RunNumber } from "../../lib/runs";

/** Where a path leaves this machine: the source address and the interface holding it. */
export interface PathVia {
  ip: string;
  iface: string | null;
}

/** A started trace: the target's resolved address, when known, where the path leaves, and the run its events carry. */
export interface MtrStarted {
  ip: string | null;
  via: PathVia | null;
  run: RunNumber;
}
const address = nullable(text);
const via: Check<PathVia | null> = (value, at) => {
  if (value === null || value === undefined) return null;
  const v = value as { ip?: unknown; interface?: unknown };
  return { ip: text(v.ip, `${at}.ip`), iface: address(v.interface, `${at}.interface`) };
};
// A bare address is the answer of a sender that names no run.
const started: Check<MtrStarted> = (value, at) =>
  typeof value === "string" || value === null || value === undefined
    ? { ip: address(value, at), via: null, run: null }
    : {
        ip: address((value as { targetIp?: unknown }).targetIp, `${at}.targetIp`),
        via: via((value as { via?: unknown }).via, `${at}.via`),
        run: runOf(value),
      };

/** Starts a path trace. */
export const startMtrRun = command<{ target: string; options: Record<string, unknown> }, MtrStarted>("start_mtr", started);
/** Starts a path trace; the reply is the target's resolved address, when known. */
export const startMtr = (args: { target: string; options: Record<string, unknown> }): Promise<string | null> =>
  startMtrRun(args).then((s) => s.ip);
export const stopMtr = command<void, void>("stop_mtr", ignored);

/** One hop of an "mtr://update" snapshot: the part every view of a trace reads. */
export interface TraceHop {
  ttl: number;
  hosts: string[];
  sent: number;
  recv: number;
  lossPct: number;
  lastMs: number | null;
  avgMs: number | null;
}
