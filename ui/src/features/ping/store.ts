import { create } from "zustand";
import { errorText } from "../../lib/bridge";
import { startPing, stopPing } from "./commands";
import { onPingLine, onPingStopped } from "./events";
import { optionalCount } from "./parse";

/** Lines kept of one run: a ping without a count runs until stopped, also while its page is away. */
export const MAX_PING_LINES = 5000;

interface PingState {
  host: string;
  count: string;
  packetSize: string;
  lines: string[];
  running: boolean;
  /** The failure as it came; the panel words it in the language chosen when it shows. */
  error: unknown;
}

/** The back end runs one ping: its form and output, kept while the program runs, whichever page shows them. */
export const PingStore = create<PingState>(() => ({
  host: "google.com",
  count: "4",
  packetSize: "56",
  lines: [],
  running: false,
  error: null,
}));

let attempt = 0; // bumped by every start and stop
let unlisten: Array<() => void> = [];

function dropSubscriptions() {
  for (const off of unlisten) off();
  unlisten = [];
}

export async function startPingRun(): Promise<void> {
  PingStore.setState({ lines: [], error: null, running: true });
  dropSubscriptions();
  const mine = ++attempt;
  const { host, count, packetSize } = PingStore.getState();
  try {
    const offs = await Promise.all([
      onPingLine((line) => PingStore.setState((s) => ({ lines: [...s.lines, line].slice(-MAX_PING_LINES) }))),
      onPingStopped(() => {
        PingStore.setState({ running: false });
        dropSubscriptions();
      }),
    ]);
    if (mine !== attempt) {
      offs.forEach((off) => off());
      return;
    }
    unlisten = offs;
    await startPing({ options: { host: host.trim(), count: optionalCount(count), packetSize: optionalCount(packetSize) } });
  } catch (e) {
    if (mine !== attempt) return;
    dropSubscriptions();
    PingStore.setState({ error: e ?? String(e), running: false });
  }
}

export async function stopPingRun(): Promise<void> {
  attempt++;
  dropSubscriptions();
  PingStore.setState({ running: false });
  try {
    await stopPing();
  } catch (e) {
    console.error("stop_ping failed:", errorText(e));
  }
}
