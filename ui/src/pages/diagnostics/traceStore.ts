import { hostRefusal } from "../../kit/hostName";
import { create } from "zustand";
import { errorText, isDesktopShell } from "../../lib/bridge";
import { startMtr, stopMtr, type TraceHop } from "../../features/mtr/commands";
import { onMtrError, onMtrStopped, onMtrUpdate } from "../../features/mtr/events";
import { PathStore } from "../../features/mtr/store";
import { EXAMPLE_DOMAIN } from "./common";

interface TraceState {
  target: string;
  protocol: string;
  rounds: number;
  hops: TraceHop[];
  round: number;
  targetIp: string | null;
  running: boolean;
  /** The failure as it came; the tab words it in the language chosen when it shows. */
  error: unknown;
  needsPrivilege: boolean;
  unprivileged: boolean;
  ranProtocol: string;
  /** The target and rounds the shown hops were traced for, as they were when the trace started. */
  ranTarget: string;
  ranRounds: number;
}

/** The traceroute tab's form and its trace, kept while the program runs: a trace goes on when the tab is left. */
export const TraceStore = create<TraceState>(() => ({
  target: EXAMPLE_DOMAIN,
  protocol: "icmp",
  rounds: 10,
  hops: [],
  round: 0,
  targetIp: null,
  running: false,
  error: null,
  needsPrivilege: false,
  unprivileged: false,
  ranProtocol: "icmp",
  ranTarget: "",
  ranRounds: 0,
}));

let offs: Array<() => void> = [];
let session = 0; // bumped by every start; stale answers are ignored
let active = false; // a session of this tab may still run in the back end

function unlisten() {
  for (const off of offs) off();
  offs = [];
}

function endSession() {
  unlisten();
  if (active) {
    active = false;
    stopMtr().catch(() => {});
  }
}

function finish(more: Partial<TraceState> = {}) {
  TraceStore.setState({ ...more, running: false });
  endSession();
}

export async function startTrace(unpriv: boolean, proto: string = TraceStore.getState().protocol): Promise<void> {
  // A refused target leaves the last trace on screen, named by its own run; a trace can
  // leave by a link-local address's interface, so a zone is fine.
  const typed = TraceStore.getState().target;
  const bad = typed.trim() ? hostRefusal(typed) : new Error("A target host or IP is required");
  if (bad) {
    TraceStore.setState({ error: bad });
    return;
  }
  endSession();
  const mine = ++session;
  const current = () => mine === session;
  TraceStore.setState((s) => ({
    ranTarget: s.target.trim(),
    ranRounds: s.rounds,
    unprivileged: unpriv,
    ranProtocol: proto,
    hops: [],
    error: null,
    needsPrivilege: false,
    round: 0,
    targetIp: null,
    running: true,
  }));
  if (!isDesktopShell()) {
    TraceStore.setState({ running: false });
    return;
  }
  // The back end runs one trace: this start replaces the one the path page may be running.
  if (PathStore.getState().running) PathStore.getState().setStopped();
  const { rounds: count, target } = TraceStore.getState();
  try {
    const subscribed = await Promise.all([
      onMtrUpdate((p) => {
        if (!current()) return;
        const round = count > 0 ? Math.min(p.round, count) : p.round;
        TraceStore.setState((s) => ({ hops: p.hops, targetIp: p.targetIp || s.targetIp, round }));
        if (count > 0 && p.round >= count) finish();
      }),
      onMtrError((e) => {
        if (current()) finish({ error: e.message, needsPrivilege: e.needsPrivilege });
      }),
      onMtrStopped(() => {
        if (current()) finish();
      }),
    ]);
    if (!current()) {
      subscribed.forEach((off) => off());
      return;
    }
    offs = subscribed;
    active = true;
    const options: Record<string, unknown> = { protocol: proto };
    if (unpriv) options.unprivileged = true;
    const ip = await startMtr({ target: target.trim(), options });
    if (current() && ip) TraceStore.setState({ targetIp: ip });
  } catch (e) {
    if (current()) finish({ error: e ?? String(e) });
  }
}

export function stopTrace(): void {
  unlisten();
  active = false;
  stopMtr().catch((e) => console.warn(errorText(e)));
  TraceStore.setState({ running: false });
}

// A trace started on the path page replaces this one in the back end: what comes next is not ours.
PathStore.subscribe((s, prev) => {
  if (!s.running || prev.running || !TraceStore.getState().running) return;
  ++session;
  unlisten();
  active = false;
  TraceStore.setState({ running: false });
});
