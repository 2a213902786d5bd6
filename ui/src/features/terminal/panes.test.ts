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
