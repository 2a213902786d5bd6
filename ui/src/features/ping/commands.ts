import { command, ignored } from "../../lib/command";
import { runOf, type RunNumber } from "../../lib/runs";

export interface PingOptions {
  host: string;
  count: number | null;
  packetSize: number | null;
}
/** Starts a run; the reply is its number, which its events carry. */
export const startPing = command<{ options: PingOptions }, RunNumber>("start_ping", (value) => runOf(value));
export const stopPing = command<void, void>("stop_ping", ignored);
