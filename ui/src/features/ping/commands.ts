import { command, ignored } from "../../lib/command";

export interface PingOptions {
  host: string;
  count: number | null;
  packetSize: number | null;
}
export const startPing = command<{ options: PingOptions }, void>("start_ping", ignored);
export const stopPing = command<void, void>("stop_ping", ignored);
