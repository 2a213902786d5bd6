import { hostRefusal } from "../../kit/hostName";
import i18next from "i18next";
import { create } from "zustand";
import { isDesktopShell } from "../../lib/bridge";
import { RunFilter } from "../../lib/runs";
import { startMtrRun, stopMtr, type PathVia } from "./commands";
import { mtrRounds, onMtrError, onMtrStopped, onMtrUpdate } from "./events";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { keptStream } from "../../lib/streamViews";
import { newTraceId, readHistory, shortDate, writeHistory } from "./history";
import { PROTOCOLS, type ChartPoint, type HopRow, type MtrSnapshot, type Protocol, type SavedTrace } from "./types";

export type { ChartPoint, HopRow, MtrSnapshot, PathError, Protocol, SavedTrace } from "./types";

export const HISTORY_POINTS = 180;
export const WATCHDOG_MS = 10_000;
export const WATCHDOG_MESSAGE =
  "No response after 10 seconds. A firewall may be blocking ICMP — try an unprivileged trace, or check firewall settings.";

/** Why a trace ended: its failure as it came, worded when shown in the language chosen then. */
export interface PathFailure {
  message: unknown;
  needsPrivilege: boolean;
}

/** What the shown trace was started with, as it was then, whatever the form holds now. */
export interface PathRan {
  target: string;
  protocol: Protocol;
  maxTtl: number;
}

interface PathState {
  running: boolean;
  target: string;
  ran: PathRan;
  targetIp: string | null;
  /** Where the live trace's path leaves this machine; null for a trace from history. */
  via: PathVia | null;
  protocol: Protocol;
  maxTtl: number;
  /** Whether the newest start asked for unprivileged probing. */
  unprivileged: boolean;
  hops: HopRow[];
  round: number;
  history: ChartPoint[];
  error: PathFailure | null;
  historyList: SavedTrace[];
  viewingHistory: boolean;
  setTarget: (target: string) => void;
  setProtocol: (protocol: Protocol) => void;
  setMaxTtl: (maxTtl: number) => void;
  start: (unprivileged?: boolean) => Promise<void>;
  stop: () => Promise<void>;
  applySnapshot: (snap: MtrSnapshot) => void;
  /** Rounds in arrival order, as one change of the page. */
  applySnapshots: (snaps: readonly MtrSnapshot[]) => void;
  setError: (error: PathFailure) => void;
  setStopped: () => void;
  loadHistory: () => void;
  /** Null when the trace is kept in the saved traces; else why it lasts only for this run. */
  saveTrace: (name: string) => unknown;
  deleteHistoryItem: (id: string) => void;
  loadHistoryItem: (id: string) => void;
  closeHistory: () => void;
  importTrace: (data: unknown) => void;
}

/**
 * True when the failure is the system refusing unprivileged ICMP (on Linux,
 * net.ipv4.ping_group_range leaves the user out); UDP and TCP still work.
 */
export function icmpRefused(s: Pick<PathState, "error" | "unprivileged" | "protocol">): boolean {
  return !!s.error?.needsPrivilege && s.unprivileged && s.protocol === "icmp";
}

// The first-round watchdog of the newest start; a new start or a stop disarms the old one.
let watchdog: { timer: ReturnType<typeof setTimeout> | null; offs: Array<() => void>; done: boolean } | null = null;

function disarmWatchdog() {
  if (!watchdog) return;
  watchdog.done = true;
  if (watchdog.timer !== null) clearTimeout(watchdog.timer);
  watchdog.offs.forEach((off) => off());
  watchdog = null;
}

function viewOf(trace: SavedTrace) {
  return {
    viewingHistory: true,
    target: trace.target,
    ran: { target: trace.target, protocol: trace.protocol, maxTtl: trace.maxTtl },
    targetIp: trace.targetIp,
    via: null,
    protocol: trace.protocol,
    maxTtl: trace.maxTtl,
    round: trace.round,
    hops: trace.hops,
    history: [],
  };
}

export const PathStore = create<PathState>((set, get) => ({
  running: false,
  target: "1.1.1.1",
  ran: { target: "1.1.1.1", protocol: "icmp", maxTtl: 30 },
  targetIp: null,
  via: null,
  protocol: "icmp",
  maxTtl: 30,
  unprivileged: false,
  hops: [],
  round: 0,
  history: [],
  error: null,
  historyList: [],
  viewingHistory: false,

  setTarget: (target) => set({ target }),
  setProtocol: (protocol) => set({ protocol }),
  setMaxTtl: (maxTtl) => set({ maxTtl }),

  start: async (unprivileged = false) => {
    if (!isDesktopShell()) return;
    installPathEvents();
    const { target, protocol, maxTtl } = get();
    // A refused target leaves the last path on screen, named by its own run; a zone is fine
    // for a link-local target, the probes leave by that interface.
    const bad = target.trim() ? hostRefusal(target) : new Error("A target host or IP is required");
    if (bad) {
      set({ error: { message: bad, needsPrivilege: false } });
      return;
    }
    const interfaceName = InterfaceStore.getState().selected;
    resetDrawing();
    set({
      running: true,
      ran: { target: target.trim(), protocol, maxTtl },
      error: null,
      hops: [],
      history: [],
      round: 0,
      targetIp: null,
      via: null,
      viewingHistory: false,
      unprivileged,
    });

    disarmWatchdog();
    const dog: NonNullable<typeof watchdog> = { timer: null, offs: [], done: false };
    watchdog = dog;
    const finish = () => {
      if (watchdog === dog) disarmWatchdog();
    };
    const watch = (subscribed: Promise<() => void>) =>
      subscribed.then(
        (off) => (dog.done ? off() : dog.offs.push(off)),
        () => undefined,
      );
    void watch(
      onMtrUpdate(() => {
        if (get().round > 0) finish();
      }),
    );
    void watch(onMtrStopped(finish));
    void watch(onMtrError(finish));

    const options: Record<string, unknown> = { protocol, maxTtl, unprivileged };
    if (interfaceName) options.interfaceName = interfaceName;
    const token = runs.starting();
    try {
      const { ip, via, run } = await startMtrRun({ target, options });
      set({ targetIp: ip ?? null, via });
      runs.started(token, run);
    } catch (e) {
      runs.started(token, null);
      finish();
      set({ running: false, error: { message: e ?? String(e), needsPrivilege: false } });
      return;
    }
    if (dog.done) return;
    dog.timer = setTimeout(() => {
      if (watchdog !== dog) return;
      disarmWatchdog();
      const s = get();
      if (!s.running || s.round !== 0) return;
      s.setError({ message: WATCHDOG_MESSAGE, needsPrivilege: false });
      stopMtr().catch(() => undefined);
    }, WATCHDOG_MS);
  },

  stop: async () => {
    disarmWatchdog();
    resetDrawing();
    if (!isDesktopShell()) {
      set({ running: false });
      return;
    }
    try {
      await stopMtr();
    } catch {
      // the session may already be gone
    }
    set({ running: false });
  },

  applySnapshot: (snap) => get().applySnapshots([snap]),

  applySnapshots: (snaps) => {
    const s = get();
    if (!s.running || s.viewingHistory || snaps.length === 0) return;
    let { hops } = s;
    const points: ChartPoint[] = [];
    for (const snap of snaps) {
      const next = Array.isArray(snap.hops) ? snap.hops : [];
      // The last row is the destination, or the farthest hop probed when it never
      // answers; a round in which it did not answer is a lost round.
      const last: HopRow | undefined = next[next.length - 1];
      if (!last) points.push({ round: snap.round, dest: null, loss: 0 });
      else {
        const before = hops.find((h) => h.ttl === last.ttl)?.recv ?? 0;
        points.push(last.recv > before ? { round: snap.round, dest: last.lastMs, loss: 0 } : { round: snap.round, dest: null, loss: 100 });
      }
      hops = next;
    }
    const latest = snaps[snaps.length - 1];
    set({
      hops,
      round: latest.round,
      targetIp: latest.targetIp,
      history: [...s.history, ...points].slice(-HISTORY_POINTS),
    });
  },

  setError: (error) => set({ error, running: false }),
  setStopped: () => set({ running: false }),

  loadHistory: () => set({ historyList: readHistory() }),

  saveTrace: (name) => {
    const s = get();
    if (s.hops.length === 0) return null;
    const trimmed = name.trim();
    const trace: SavedTrace = {
      id: newTraceId(),
      name: trimmed || i18next.t("mtr.texts.traceName", { target: s.ran.target }),
      target: s.ran.target,
      targetIp: s.targetIp,
      protocol: s.ran.protocol,
      maxTtl: s.ran.maxTtl,
      timestamp: Date.now(),
      round: s.round,
      hops: s.hops,
    };
    const historyList = [trace, ...s.historyList];
    set({ historyList });
    return writeHistory(historyList);
  },

  deleteHistoryItem: (id) => {
    const historyList = get().historyList.filter((t) => t.id !== id);
    set({ historyList });
    writeHistory(historyList);
  },

  loadHistoryItem: (id) => {
    const trace = get().historyList.find((t) => t.id === id);
    if (trace) set(viewOf(trace));
  },

  closeHistory: () => set({ viewingHistory: false, hops: [], round: 0, targetIp: null, via: null, history: [] }),

  importTrace: (data) => {
    if (data === null || typeof data !== "object" || Array.isArray(data)) return;
    const d = data as Record<string, unknown>;
    const target = typeof d.target === "string" ? d.target : "";
    const trace: SavedTrace = {
      id: newTraceId(),
      name: i18next.t("mtr.texts.importedName", { target, date: shortDate() }),
      target,
      targetIp: typeof d.targetIp === "string" ? d.targetIp : null,
      protocol: PROTOCOLS.includes(d.protocol as Protocol) ? (d.protocol as Protocol) : "icmp",
      maxTtl: typeof d.maxTtl === "number" ? d.maxTtl : 30,
      timestamp: Date.now(),
      round: typeof d.round === "number" ? d.round : 0,
      hops: Array.isArray(d.hops) ? (d.hops as HopRow[]) : [],
    };
    const historyList = [trace, ...get().historyList];
    set({ historyList, ...viewOf(trace) });
    writeHistory(historyList);
  },
}));

/**
 * The least time between two drawings of a running trace. Rounds come up to
 * 2.5 a second and each redraws the chart and the table; the rounds between
 * drawings still reach the chart, in the next one.
 */
export const PATH_DRAW_MS = 1000;

let waiting: MtrSnapshot[] = [];
let lastDrawn = -Infinity;
let drawTimer: ReturnType<typeof setTimeout> | null = null;
// A drawing happened in this task: rounds that come with it (a window shown
// again hands over all it held at once) join it at the task's end.
let drawingNow = false;

function drawWaiting() {
  if (drawTimer !== null) clearTimeout(drawTimer);
  drawTimer = null;
  const snaps = waiting;
  waiting = [];
  if (snaps.length === 0) return;
  lastDrawn = Date.now();
  PathStore.getState().applySnapshots(snaps);
  if (drawingNow) return;
  drawingNow = true;
  queueMicrotask(() => {
    drawingNow = false;
    drawWaiting();
  });
}

/** A new trace draws its first round at once; a stopped one forgets rounds not drawn. */
function resetDrawing() {
  if (drawTimer !== null) clearTimeout(drawTimer);
  drawTimer = null;
  waiting = [];
  lastDrawn = -Infinity;
}

function roundArrived(snap: MtrSnapshot) {
  waiting.push(snap);
  if (waiting.length > HISTORY_POINTS) waiting = waiting.slice(-HISTORY_POINTS);
  if (drawTimer !== null || drawingNow) return;
  const wait = lastDrawn + PATH_DRAW_MS - Date.now();
  if (wait <= 0) drawWaiting();
  else drawTimer = setTimeout(drawWaiting, wait);
}

// Only the trace shown: one stopped or replaced just before may still have
// a round or its end on the way.
const runs = new RunFilter();

// Standing handlers: subscribed once for the life of the interface.
let standing: Promise<Array<() => void>> | null = null;

export function installPathEvents(): void {
  if (standing || !isDesktopShell()) return;
  const s = () => PathStore.getState();
  // Shown, the rounds wait in the window up to a drawing's spacing: one call of the page a drawing.
  keptStream(mtrRounds, HISTORY_POINTS, { waitMs: PATH_DRAW_MS });
  standing = Promise.all([
    onMtrUpdate((snap) => runs.event(snap.run ?? null, () => roundArrived(snap))),
    onMtrError((error, run) =>
      runs.event(run, () => {
        drawWaiting();
        s().setError(error);
      }),
    ),
    onMtrStopped((run) =>
      runs.event(run, () => {
        drawWaiting();
        s().setStopped();
      }),
    ),
  ]);
  standing.catch(() => {
    standing = null;
  });
}

/** Drops the standing handlers (a test installs a fresh bridge each time). */
export async function uninstallPathEvents(): Promise<void> {
  const offs = await standing?.catch(() => []);
  standing = null;
  offs?.forEach((off) => off());
  runs.reset();
  disarmWatchdog();
  resetDrawing();
}

installPathEvents();
