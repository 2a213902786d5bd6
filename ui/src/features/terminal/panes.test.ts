import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { PaneStore, freshPane } from "./panes";
import { initI18n } from "../../i18n";

initI18n();

describe("typed input", () => {
  afterEach(() => delete window.__VEXTORIN__);
  it("mirrored in the split layout reaches the two visible connected panes only", async () => {
    const { deliverInput } = await import("./input");
    const fake = installFakeBridge((_cmd, args) => {
      if (args.paneId === "pane-1") throw "Session is no longer accepting input";
      return null;
    });
    const on = { ...freshPane(), connectionId: "c", connected: true };
    PaneStore.setState({
      layout: "double",
      mirrorInput: true,
      panes: { "pane-0": on, "pane-1": on, "pane-2": on, "pane-3": freshPane() },
    });
    deliverInput("pane-0", "ls\r");
    expect(fake.calls.map((c) => c.args.paneId)).toEqual(["pane-0", "pane-1"]);
    await vi.waitFor(() =>
      expect(PaneStore.getState().panes["pane-1"].sessionError).toBe("Input not delivered: Session is no longer accepting input"),
    );
    PaneStore.setState({ mirrorInput: false });
    deliverInput("pane-2", "x");
    expect(fake.calls.at(-1)).toEqual({ cmd: "terminal_write", args: { paneId: "pane-2", data: "x" } });
  });
});

describe("panes", () => {
  afterEach(() => delete window.__VEXTORIN__);
  it("a disconnected pane keeps its target and output, marked as ended by the user", async () => {
    const fake = installFakeBridge(() => null);
    PaneStore.setState({ panes: { ...PaneStore.getState().panes, "pane-0": { ...freshPane(3), connectionId: "c", connected: true } } });
    PaneStore.getState().appendLog("pane-0", "sw1# ");
    await PaneStore.getState().disconnect("pane-0");
    expect(fake.calls).toEqual([{ cmd: "terminal_disconnect", args: { paneId: "pane-0" } }]);
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ connectionId: "c", connected: false, ended: "user", reconnectEpoch: 3 });
    expect(PaneStore.getState().paneLog("pane-0")).toBe("sw1# ");
  });

  it.each([
    ["quad", "pane-3", "pane-3"],
    ["double", "pane-3", "pane-0"],
    ["single", "pane-1", "pane-0"],
    ["double", "pane-1", "pane-1"],
  ] as const)("a %s layout keeps the keys with a pane it shows (active %s gives %s)", (layout, active, after) => {
    PaneStore.setState({ layout: "quad", activePaneId: active });
    PaneStore.getState().setLayout(layout);
    expect(PaneStore.getState().activePaneId).toBe(after);
  });
});

describe("choosing a connection for the active pane", () => {
  const live = { ...freshPane(1), connectionId: "c1", connected: true };
  const ended = { ...freshPane(1), connectionId: "c1", ended: "device" };
  it.each([
    // layout, pane-0 (active), pane-1, chosen: the answer, which pane then holds `chosen`
    ["empty pane", "single", freshPane(), freshPane(), "c2", "opened", "pane-0"],
    ["ended pane", "single", ended, freshPane(), "c2", "opened", "pane-0"],
    ["same connection again (a double-click)", "single", live, freshPane(), "c1", "same", null],
    ["same connection while connecting", "single", { ...live, connected: false, connecting: true }, freshPane(), "c1", "same", null],
    ["another connection, a free pane in the layout", "double", live, freshPane(), "c2", "opened", "pane-1"],
    ["another connection, no free pane", "double", live, live, "c2", "ask", null],
  ] as const)("%s", (_what, layout, pane0, pane1, chosen, answer, holder) => {
    PaneStore.setState({
      layout,
      activePaneId: "pane-0",
      panes: { "pane-0": pane0, "pane-1": pane1, "pane-2": freshPane(), "pane-3": freshPane() },
    });
    const before = PaneStore.getState().panes;
    expect(PaneStore.getState().choose(chosen)).toBe(answer);
    const after = PaneStore.getState();
    if (holder) {
      expect(after.panes[holder]).toMatchObject({ connectionId: chosen, connecting: true });
      expect(after.activePaneId).toBe(holder);
      if (holder !== "pane-0") expect(after.panes["pane-0"]).toBe(before["pane-0"]);
    } else expect(after.panes).toBe(before);
  });
});
