import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { onTerminalData, onTerminalError } from "./events";
import { reattachSession } from "./protocol";

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.restoreAllMocks();
});

describe("terminal events", () => {
  it("hand each pane its own session's bytes, decoded, and drop malformed payloads", async () => {
    const fake = installFakeBridge();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const got: string[] = [];
    const errors: string[] = [];
    await onTerminalData("p1", (bytes) => got.push(new TextDecoder().decode(bytes)));
    await onTerminalError("p1", (message) => errors.push(message));
    fake.emit("terminal://data", { paneId: "p1", data: btoa("héllo".replace("é", "\xc3\xa9")) });
    fake.emit("terminal://data", { paneId: "p2", data: btoa("other") });
    fake.emit("terminal://data", { paneId: "p1", data: 42 });
    fake.emit("terminal://data", { data: btoa("no pane") });
    fake.emit("terminal://error", { paneId: "p1", message: "Connection refused" });
    fake.emit("terminal://error", { paneId: "p1" });
    expect(got).toEqual(["héllo"]);
    expect(errors).toEqual(["Connection refused", ""]);
  });
});

describe("reattachSession", () => {
  it.each([
    ["the same live connection", { connectionId: "c1", alive: true, buffer: btoa("kept") }, "kept"],
    ["a live session without output", { connectionId: "c1", alive: true, buffer: null }, ""],
    ["another connection", { connectionId: "c2", alive: true, buffer: btoa("x") }, null],
    ["a dead session", { connectionId: "c1", alive: false, buffer: "" }, null],
    ["a malformed reply", { alive: "yes" }, null],
  ])("takes up %s as %j", async (_, reply, expected) => {
    installFakeBridge(() => reply);
    const kept = await reattachSession("p1", "c1");
    expect(kept === null ? null : new TextDecoder().decode(kept)).toBe(expected);
  });
});
