import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { number, shape, text } from "./command";
import { event } from "./events";

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.restoreAllMocks();
});

describe("event", () => {
  it("delivers payloads of the right shape, drops the others and reports them once", async () => {
    const fake = installFakeBridge();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const onProgress = event("test://progress", shape<{ name: string; done: number }>({ name: text, done: number }));
    const got: unknown[] = [];
    const off = await onProgress((p) => got.push(p));
    fake.emit("test://progress", { name: "a", done: 1 });
    fake.emit("test://progress", { name: "a", done: "1" });
    fake.emit("test://progress", null);
    fake.emit("test://progress", { name: "b", done: 2 });
    off();
    fake.emit("test://progress", { name: "late", done: 3 });
    expect(got).toEqual([
      { name: "a", done: 1 },
      { name: "b", done: 2 },
    ]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toContain('Event "test://progress" dropped: payload.done should be a number');
  });
});
