import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { InterfaceStore } from "../../lib/stores/interfaces";
import { installFakeBridge } from "../../testing/fakeBridge";
import { HISTORY_KEY } from "./history";
import { installPathEvents, PATH_DRAW_MS, PathStore, uninstallPathEvents, WATCHDOG_MESSAGE } from "./store";
import type { HopRow } from "./types";
import { initI18n } from "../../i18n";

initI18n();

const initial = PathStore.getState();

const hop = (ttl: number, recv: number, lastMs: number | null = 5): HopRow => ({
  ttl,
  hosts: recv ? [`10.0.0.${ttl}`] : [],
  sent: 3,
  recv,
  lossPct: recv ? 0 : 100,
  lastMs: recv ? lastMs : null,
  avgMs: null,
  bestMs: null,
  worstMs: null,
  stddevMs: null,
  jitterMs: null,
  spark: [],
});
const snap = (round: number, hops: HopRow[]) => ({ target: "t", targetIp: "192.0.2.1", round, hops });

beforeEach(() => {
  PathStore.setState(initial, true);
  localStorage.clear();
  InterfaceStore.setState({ selected: null });
});

afterEach(async () => {
  await uninstallPathEvents();
  delete window.__VEXTORIN__;
  vi.useRealTimers();
});

describe("applySnapshot", () => {
  it("charts the last hop, with loss when its replies stop growing or never came", () => {
    PathStore.setState({ running: true });
    const s = () => PathStore.getState();
    s().applySnapshot(snap(1, [hop(1, 0)]));
    s().applySnapshot(snap(2, [hop(1, 1), hop(2, 1, 11)]));
    s().applySnapshot(snap(3, [hop(1, 2), hop(2, 2, 12)]));
    s().applySnapshot(snap(4, [hop(1, 3), hop(2, 2, 12)]));
    expect(s().history).toEqual([
      { round: 1, dest: null, loss: 100 },
      { round: 2, dest: 11, loss: 0 },
      { round: 3, dest: 12, loss: 0 },
      { round: 4, dest: null, loss: 100 },
    ]);
    expect(s().round).toBe(4);
    expect(s().targetIp).toBe("192.0.2.1");
  });

  it("counts every round lost while the target never answers, though hops before it do", () => {
    PathStore.setState({ running: true });
    const s = () => PathStore.getState();
    for (let r = 1; r <= 3; r++) s().applySnapshot(snap(r, [hop(1, r), hop(2, 0), hop(3, 0)]));
    expect(s().history.map((p) => p.loss)).toEqual([100, 100, 100]);
    expect(s().history.every((p) => p.dest === null)).toBe(true);
  });

  it("keeps the last 180 points and ignores snapshots when idle or viewing a saved trace", () => {
    const s = () => PathStore.getState();
    s().applySnapshot(snap(1, [hop(1, 1)]));
    expect(s().round).toBe(0);
    PathStore.setState({ running: true });
    for (let r = 1; r <= 181; r++) s().applySnapshot(snap(r, [hop(1, r)]));
    expect(s().history).toHaveLength(180);
    expect(s().history[0].round).toBe(2);
    PathStore.setState({ viewingHistory: true });
    s().applySnapshot(snap(999, []));
    expect(s().round).toBe(181);
  });
});

describe("start and stop", () => {
  it("outside the desktop shell start does nothing and stop only clears running", async () => {
    await PathStore.getState().start();
    expect(PathStore.getState().running).toBe(false);
    PathStore.setState({ running: true });
    await PathStore.getState().stop();
    expect(PathStore.getState().running).toBe(false);
  });

  it("sends the form and interface, stores the address, and follows the standing events", async () => {
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.9" : null));
    installPathEvents();
    InterfaceStore.setState({ selected: "eth0" });
    PathStore.setState({ target: " example.test ", protocol: "tcp", maxTtl: 12, hops: [hop(1, 1)], round: 3 });
    await PathStore.getState().start();
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "start_mtr",
      args: { target: " example.test ", options: { protocol: "tcp", maxTtl: 12, unprivileged: false, interfaceName: "eth0" } },
    });
    expect(PathStore.getState()).toMatchObject({ running: true, targetIp: "192.0.2.9", hops: [], round: 0 });
    bridge.emit("mtr://update", snap(1, [hop(1, 1)]));
    expect(PathStore.getState().round).toBe(1);
    bridge.emit("mtr://error", { message: "Operation not permitted", needsPrivilege: true });
    expect(PathStore.getState()).toMatchObject({
      running: false,
      error: { message: "Operation not permitted", needsPrivilege: true },
      hops: [hop(1, 1)],
    });
  });

  // Stop then Start at once: the stopped run's last round and its end, arriving
  // before or after the new start answers, never show in the run that goes on.
  it.each(["before", "after"])("a stopped run's last words arriving %s the next start's answer are left out", async (when) => {
    let runs = 0;
    let answer = () => {};
    const bridge = installFakeBridge((cmd) => {
      if (cmd !== "start_mtr") return null;
      const run = ++runs;
      const reply = { targetIp: "192.0.2.9", run };
      return run === 2 ? new Promise((done) => (answer = () => done(reply))) : reply;
    });
    installPathEvents();
    PathStore.setState({ target: "192.0.2.9" });
    await PathStore.getState().start();
    bridge.emit("mtr://update", { ...snap(5, [hop(1, 5)]), run: 1 });
    await PathStore.getState().stop();
    const second = PathStore.getState().start();
    const late = () => {
      bridge.emit("mtr://update", { ...snap(6, [hop(1, 6)]), run: 1 });
      bridge.emit("mtr://stopped", { run: 1 });
    };
    if (when === "before") late();
    await vi.waitFor(() => expect(runs).toBe(2));
    answer();
    await second;
    if (when === "after") late();
    bridge.emit("mtr://update", { ...snap(1, [hop(1, 1)]), run: 2 });
    expect(PathStore.getState()).toMatchObject({ running: true, round: 1, error: null });
    bridge.emit("mtr://stopped", { run: 2 });
    expect(PathStore.getState().running).toBe(false);
  });

  it("a failed start shows the error without privilege advice", async () => {
    installFakeBridge(() => {
      throw "Host is required";
    });
    await PathStore.getState().start(true);
    expect(PathStore.getState()).toMatchObject({ running: false, error: { message: "Host is required", needsPrivilege: false } });
  });

  it("the watchdog stops a session that sends no round within 10 s, and stays quiet once one arrives", async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.9" : null));
    installPathEvents();
    await PathStore.getState().start();
    vi.advanceTimersByTime(9_999);
    expect(PathStore.getState().running).toBe(true);
    vi.advanceTimersByTime(1);
    expect(PathStore.getState()).toMatchObject({ running: false, error: { message: WATCHDOG_MESSAGE, needsPrivilege: false } });
    expect(bridge.calls.at(-1)?.cmd).toBe("stop_mtr");

    await PathStore.getState().start();
    bridge.emit("mtr://update", snap(1, [hop(1, 1)]));
    expect(bridge.listenerCount("mtr://update")).toBe(1); // only the standing handler is left
    vi.advanceTimersByTime(20_000);
    expect(PathStore.getState()).toMatchObject({ running: true, error: null });
  });
});

describe("drawing a running trace", () => {
  it("draws the first round at once, later ones at most once per interval, every round in the chart", async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge((cmd) => (cmd === "start_mtr" ? "192.0.2.9" : null));
    installPathEvents();
    await PathStore.getState().start();
    let changes = 0;
    const unsubscribe = PathStore.subscribe(() => changes++);
    bridge.emit("mtr://update", snap(1, [hop(1, 1)]));
    expect(PathStore.getState().round).toBe(1);
    await Promise.resolve();
    for (let r = 2; r <= 4; r++) bridge.emit("mtr://update", snap(r, [hop(1, r)]));
    await Promise.resolve();
    expect(PathStore.getState().round).toBe(1);
    vi.advanceTimersByTime(PATH_DRAW_MS);
    expect(PathStore.getState().round).toBe(4);
    expect(PathStore.getState().history.map((p) => p.round)).toEqual([1, 2, 3, 4]);
    expect(changes).toBe(2);
    // Rounds handed over together after a pause (a window shown again) show at their latest at once.
    vi.advanceTimersByTime(5 * PATH_DRAW_MS);
    for (let r = 5; r <= 8; r++) bridge.emit("mtr://update", snap(r, [hop(1, r)]));
    await Promise.resolve();
    expect(PathStore.getState().round).toBe(8);
    expect(PathStore.getState().history.map((p) => p.round)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    // A round not drawn yet is drawn before the trace's end is shown.
    await Promise.resolve();
    bridge.emit("mtr://update", snap(9, [hop(1, 9)]));
    bridge.emit("mtr://stopped", null);
    expect(PathStore.getState()).toMatchObject({ running: false, round: 9 });
    unsubscribe();
  });
});

describe("saved traces", () => {
  it("saves, loads, views and deletes a trace; unreadable storage reads as empty", () => {
    localStorage.setItem(HISTORY_KEY, "{not json");
    const s = () => PathStore.getState();
    s().loadHistory();
    expect(s().historyList).toEqual([]);
    s().saveTrace("nothing yet");
    expect(s().historyList).toEqual([]);

    // The trace is named by what it was started with, not by what the field holds now.
    PathStore.setState({
      target: "typed.later.test",
      ran: { target: "example.test", protocol: "icmp", maxTtl: 30 },
      targetIp: "192.0.2.1",
      round: 4,
      hops: [hop(1, 2)],
    });
    s().saveTrace("   ");
    const [saved] = s().historyList;
    expect(saved).toMatchObject({ name: "Trace to example.test", target: "example.test", round: 4, hops: [hop(1, 2)] });
    expect(saved.id).toMatch(/^trace-[0-9a-z]{1,7}$/);
    expect(Object.keys(saved)).toEqual(["id", "name", "target", "targetIp", "protocol", "maxTtl", "timestamp", "round", "hops"]);
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)).toEqual([saved]);

    s().closeHistory();
    s().loadHistoryItem(saved.id);
    expect(s()).toMatchObject({ viewingHistory: true, round: 4, hops: [hop(1, 2)], history: [] });
    s().closeHistory();
    expect(s()).toMatchObject({ viewingHistory: false, hops: [], round: 0, targetIp: null });
    s().deleteHistoryItem(saved.id);
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)).toEqual([]);
  });

  it.each([
    [{}, { target: "", targetIp: null, protocol: "icmp", maxTtl: 30, round: 0, hops: [] }],
    [
      { target: "x.test", targetIp: 5, protocol: "udp", maxTtl: "9", round: 2, hops: [hop(1, 1)] },
      { target: "x.test", targetIp: null, protocol: "udp", maxTtl: 30, round: 2, hops: [hop(1, 1)] },
    ],
    [
      { protocol: "sctp", hops: "no" },
      { protocol: "icmp", hops: [] },
    ],
  ])("importTrace(%j)", (data, expected) => {
    PathStore.getState().importTrace(data);
    const s = PathStore.getState();
    expect(s.historyList[0]).toMatchObject(expected);
    expect(s.historyList[0].name).toBe(
      `Imported Trace to ${(expected as { target?: string }).target ?? ""} (${new Date().toLocaleDateString()})`,
    );
    expect(s.viewingHistory).toBe(true);
  });

  it("ignores imports that are not objects", () => {
    for (const data of [null, "x", 3, [1]]) PathStore.getState().importTrace(data);
    expect(PathStore.getState().historyList).toEqual([]);
  });
});
