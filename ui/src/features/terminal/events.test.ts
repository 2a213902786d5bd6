import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { onTerminalData, onTerminalError } from "./events";
import { reattachSession, unseenPart } from "./protocol";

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
    [
      "the same live connection",
      { connectionId: "c1", alive: true, buffer: btoa("kept"), end: 10 },
      { text: "kept", alive: true, end: 10 },
    ],
    ["a live session without output", { connectionId: "c1", alive: true, buffer: null }, { text: "", alive: true, end: 0 }],
    ["another connection", { connectionId: "c2", alive: true, buffer: btoa("x") }, null],
    // An ended session is taken up with its output and why it ended, never started again by itself.
    [
      "an ended session",
      { connectionId: "c1", alive: false, buffer: btoa("bye"), end: 3, ended: "device" },
      { text: "bye", alive: false, end: 3, ended: "device" },
    ],
    ["no session", { connectionId: null, alive: false, buffer: "" }, null],
    ["a malformed reply", { alive: "yes" }, null],
  ])("takes up %s as %j", async (_, reply, expected) => {
    installFakeBridge(() => reply);
    const kept = await reattachSession("p1", "c1");
    expect(
      kept === null
        ? null
        : { text: new TextDecoder().decode(kept.kept), alive: kept.alive, end: kept.end, ...(kept.ended ? { ended: kept.ended } : {}) },
    ).toEqual(expected);
  });
});

describe("unseenPart", () => {
  const bytes = new TextEncoder().encode("abcdef");
  const text = (b: Uint8Array) => new TextDecoder().decode(b);
  it.each([
    ["all new", 10, 10, "abcdef"],
    ["already shown whole", 0, 10, ""],
    ["half shown", 7, 10, "def"],
    ["beyond what was shown", 12, 10, "abcdef"],
    ["no position told", null, 10, "abcdef"],
  ])("%s", (_name, offset, shownUpTo, left) => {
    expect(text(unseenPart(bytes, offset, shownUpTo))).toBe(left);
  });
});
