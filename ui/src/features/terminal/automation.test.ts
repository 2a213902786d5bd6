import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { AutomationStore } from "./automation";
import { PaneStore, freshPane } from "./panes";
import { FIX_WATCH_MS, launchRemediation } from "./remediation";
import { SCRIPTS_KEY, TEMPLATES, loadStoredScripts, type AutomationScript } from "./scripts";

describe("stored scripts", () => {
  afterEach(() => localStorage.clear());
  it("fall back to the six templates when absent or not JSON", () => {
    expect(loadStoredScripts().map((s) => s.id)).toEqual(TEMPLATES.map((s) => s.id));
    localStorage.setItem(SCRIPTS_KEY, "{not json");
    expect(loadStoredScripts()).toHaveLength(6);
  });
});

describe("automation scripts and device fixes", () => {
  let bridge: ReturnType<typeof installFakeBridge>;
  const script: AutomationScript = {
    id: "custom-abc1234",
    name: "t",
    description: "",
    steps: [{ id: "1", type: "expect", value: "[#]$", send: "show ver" }],
  };

  beforeEach(() => {
    vi.useFakeTimers();
    bridge = installFakeBridge();
    AutomationStore.setState({ scriptState: null, scripts: [script] });
    PaneStore.setState({
      activePaneId: "pane-0",
      panes: {
        "pane-0": { ...freshPane(), connectionId: "c1", connected: true },
        "pane-1": freshPane(),
        "pane-2": freshPane(),
        "pane-3": freshPane(),
      },
    });
  });
  afterEach(() => {
    AutomationStore.getState().abortScript();
    bridge.remove();
    vi.useRealTimers();
    localStorage.clear();
  });

  it("an expect step matches a prompt followed by colour codes and types its line", () => {
    AutomationStore.getState().runScript(script.id);
    const panes = PaneStore.getState();
    panes.appendLog("pane-0", "banner\r\nRouter");
    expect(AutomationStore.getState().scriptState?.activeStepIndex).toBe(0);
    panes.appendLog("pane-0", "#\x1b[0m\x1b[1;32m");
    expect(AutomationStore.getState().scriptState?.status).toBe("completed");
    expect(bridge.calls).toContainEqual({ cmd: "terminal_write", args: { paneId: "pane-0", data: "show ver\n" } });
  });

  it("output of another pane does not feed the running step", () => {
    AutomationStore.getState().runScript(script.id);
    PaneStore.getState().appendLog("pane-1", "Router#");
    expect(AutomationStore.getState().scriptState?.status).toBe("running");
  });

  it("a new target for any pane ends the run", () => {
    AutomationStore.getState().runScript(script.id);
    PaneStore.getState().connect("pane-1", "c2");
    expect(AutomationStore.getState().scriptState).toBeNull();
    PaneStore.getState().appendLog("pane-0", "Router#");
    expect(bridge.calls).toEqual([]);
  });

  it("an expression that does not compile fails the script", () => {
    AutomationStore.setState({ scripts: [{ ...script, steps: [{ ...script.steps[0], value: "[" }] }] });
    AutomationStore.getState().runScript(script.id);
    const run = AutomationStore.getState().scriptState;
    expect(run?.status).toBe("failed");
    expect(run?.error).toMatch(/^Regex error: /);
  });

  it("delay steps type in order and complete", async () => {
    AutomationStore.setState({
      scripts: [
        {
          ...script,
          steps: [
            { id: "a", type: "delay", value: "200", send: "uname -a" },
            { id: "b", type: "delay", value: "x", send: "df -h\n" },
          ],
        },
      ],
    });
    AutomationStore.getState().runScript(script.id);
    await vi.advanceTimersByTimeAsync(199);
    expect(bridge.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.calls.map((c) => c.args.data)).toEqual(["uname -a\n"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.calls.map((c) => c.args.data)).toEqual(["uname -a\n", "df -h\n"]);
    expect(AutomationStore.getState().scriptState?.status).toBe("completed");
  });

  it("a device fix runs after the pane connects and settles false after 120 s without a prompt", async () => {
    const onSettle = vi.fn();
    launchRemediation({ connectionId: "c9", script, onSettle });
    const pane = PaneStore.getState().panes["pane-0"];
    expect(pane).toMatchObject({ connectionId: "c9", connecting: true, reconnectEpoch: 1 });
    PaneStore.getState().setConnected("pane-0", true);
    await vi.advanceTimersByTimeAsync(800);
    expect(AutomationStore.getState().scriptState?.status).toBe("running");
    await vi.advanceTimersByTimeAsync(FIX_WATCH_MS);
    expect(onSettle).toHaveBeenCalledExactlyOnceWith(false);
    expect(AutomationStore.getState().scriptState?.status).toBe("running");
  });

  it("a device fix is dropped when the pane is pointed at another device before it connects", async () => {
    const onSettle = vi.fn();
    launchRemediation({ connectionId: "c9", script, onSettle });
    PaneStore.getState().connect("pane-0", "c2");
    PaneStore.getState().setConnected("pane-0", true);
    expect(onSettle).toHaveBeenCalledExactlyOnceWith(false);
    await vi.advanceTimersByTimeAsync(800);
    expect(AutomationStore.getState().scriptState).toBeNull();
  });

  it("a device fix settles true when its script completes", async () => {
    const onSettle = vi.fn();
    launchRemediation({ connectionId: "c9", script, onSettle });
    PaneStore.getState().setConnected("pane-0", true);
    await vi.advanceTimersByTimeAsync(800);
    PaneStore.getState().appendLog("pane-0", "sw1#");
    expect(onSettle).toHaveBeenCalledExactlyOnceWith(true);
  });
});
