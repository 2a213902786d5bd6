import { command, ignored, nullable, text } from "../../frame/command";

/** Starts a path trace; the reply is the target's resolved address, when known. */
export const startMtr = command<{ target: string; options: Record<string, unknown> }, string | null>(
  "start_mtr",
  nullable(text),
);
export const stopMtr = command<void, void>("stop_mtr", ignored);
