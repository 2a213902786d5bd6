import { command, ignored, nullable, text, type Check } from "../../lib/command";
import { runOf, type RunNumber } from "../../lib/runs";

/** A started trace: the target's resolved address, when known, and the run its events carry. */
export interface MtrStarted {
  ip: string | null;
  run: RunNumber;
}
const address = nullable(text);
// A bare address is the answer of a sender that names no run.
const started: Check<MtrStarted> = (value, at) =>
  typeof value === "string" || value === null || value === undefined
    ? { ip: address(value, at), run: null }
    : { ip: address((value as { targetIp?: unknown }).targetIp, `${at}.targetIp`), run: runOf(value) };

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
