import { command, ignored, nullable, text } from "../../lib/command";

/** Starts a path trace; the reply is the target's resolved address, when known. */
export const startMtr = command<{ target: string; options: Record<string, unknown> }, string | null>("start_mtr", nullable(text));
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
