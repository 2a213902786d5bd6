import { hostRefusal } from "../../kit/hostName";
import { create } from "zustand";
import { frameBatch } from "../../kit/frameBatch";
import { keptStream } from "../../lib/streamViews";
import { errorText } from "../../lib/bridge";
import { startPing, stopPing } from "./commands";
import { RunFilter } from "../../lib/runs";
import { onPingLine, onPingStopped, type PingLine } from "./events";
import { optionalCount } from "./parse";

/** Lines kept of one run: a ping without a count runs until stopped, also while its page is away. */
export const MAX_PING_LINES = 5000;

/** A line as the program printed it, or a probe it reports unanswered (the page words that one). */
export type PingEntry = string | { unanswered: number };

/**
 * The run's output: lines are appended in place to `all`, of which those from
 * `from` on are kept; each batch of lines makes a new holder over the same
 * array, so a new line costs the same however many are kept. `base` numbers
 * the lines across trims (the line at `all[i]` is line `base + i` of the run).
 */
export interface PingLines {
  readonly all: readonly PingEntry[];
  readonly from: number;
  readonly base: number;
}

const noLines: PingLines = { all: [], from: 0, base: 0 };

export const lineCount = (l: PingLines) => l.all.length - l.from;
export const lineAt = (l: PingLines, i: number) => l.all[l.from + i];
/** The number of the i-th kept line within the run, for keys that survive trims. */
export const lineNumber = (l: PingLines, i: number) => l.base + l.from + i;
/** An entry as the program printed it. */
export const entryText = (e: PingEntry): string => (typeof e === "string" ? e : `no answer yet for icmp_seq=${e.unanswered}`);
/** The kept lines as the program printed them. */
export const keptLines = (l: PingLines): string[] => l.all.slice(l.from).map(entryText);

function appended(l: PingLines, lines: readonly PingEntry[]): PingLines {
  // The empty holder's array is shared (initial state): a run's lines start their own.
  const all = l.all.length === 0 ? [] : (l.all as PingEntry[]);
  for (const line of lines) all.push(line);
  const from = Math.max(l.from, all.length - MAX_PING_LINES);
  // Once as many lines are dropped as kept, the kept ones move to a new array.
  if (from >= MAX_PING_LINES) return { all: all.slice(from), from: 0, base: l.base + from };
  return { all, from, base: l.base };
}

interface PingState {
  host: string;
  count: string;
  packetSize: string;
  lines: PingLines;
  /** The host the shown lines come from, as it was typed when their run started. */
  ranHost: string;
  running: boolean;
  /** A stop was asked: the run goes on until its end arrives, with the lines ping prints on the way. */
  stopping: boolean;
  /** The failure as it came; the panel words it in the language chosen when it shows. */
  error: unknown;
}

/** The back end runs one ping: its form and output, kept while the program runs, whichever page shows them. */
export const PingStore = create<PingState>(() => ({
  host: "google.com",
  count: "4",
  packetSize: "56",
  lines: noLines,
  ranHost: "",
  running: false,
  stopping: false,
  error: null,
}));

// Lines are drawn once a frame, in a batch.
const incoming = frameBatch<PingEntry>((lines) => PingStore.setState((s) => ({ lines: appended(s.lines, lines) })), MAX_PING_LINES);

keptStream(onPingLine, MAX_PING_LINES);

let attempt = 0; // bumped by every start and stop
let unlisten: Array<() => void> = [];

// Only the run shown: a run stopped or replaced just before may still have
// last words on their way.
const runs = new RunFilter();

function dropSubscriptions() {
  for (const off of unlisten) off();
  unlisten = [];
  runs.drop();
}

const entryOf = (l: PingLine): PingEntry => (l.unanswered === null ? l.line : { unanswered: l.unanswered });

export async function startPingRun(): Promise<void> {
  // A refused host leaves the last run's lines on screen, named by their own host; ping can
  // leave by a link-local address's interface, so a zone is fine.
  const typed = PingStore.getState().host;
  const bad = typed.trim() ? hostRefusal(typed, { zone: true }) : new Error("Host is required");
  if (bad) {
    PingStore.setState({ error: bad });
    return;
  }
  incoming.drop();
  PingStore.setState({
    lines: { all: [], from: 0, base: 0 },
    ranHost: PingStore.getState().host.trim(),
    error: null,
    running: true,
    stopping: false,
  });
  dropSubscriptions();
  const mine = ++attempt;
  const start = runs.starting();
  const { host, count, packetSize } = PingStore.getState();
  try {
    const offs = await Promise.all([
      onPingLine((line) => runs.event(line.run, () => incoming.push(entryOf(line)))),
      onPingStopped((run) =>
        runs.event(run, () => {
          PingStore.setState({ running: false, stopping: false });
          dropSubscriptions();
        }),
      ),
    ]);
    if (mine !== attempt) {
      offs.forEach((off) => off());
      return;
    }
    unlisten = offs;
    const run = await startPing({ options: { host: host.trim(), count: optionalCount(count), packetSize: optionalCount(packetSize) } });
    runs.started(start, run);
  } catch (e) {
    if (mine !== attempt) return;
    dropSubscriptions();
    PingStore.setState({ error: e ?? String(e), running: false, stopping: false });
  }
}

/**
 * Asks ping to stop: it then prints how its run went, and the run ends when its end arrives,
 * so the page keeps listening until then.
 */
export async function stopPingRun(): Promise<void> {
  const mine = ++attempt;
  PingStore.setState({ stopping: true });
  try {
    await stopPing();
  } catch (e) {
    console.error("stop_ping failed:", errorText(e));
    if (mine !== attempt) return;
    dropSubscriptions();
    PingStore.setState({ running: false, stopping: false });
  }
}
