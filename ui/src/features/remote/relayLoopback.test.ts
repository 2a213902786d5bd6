import { afterEach, describe, expect, it, vi } from "vitest";
import { isLoopbackRelay, RelayClient } from "./relay";
import type { RemoteCheckRequest } from "./types";

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

const KEY = "k".repeat(43);
const REQUEST: RemoteCheckRequest = { v: 1, id: "a1b2", createdAt: 1, note: "secret note", battery: [{ kind: "health" }] };

describe("relay client on one device", () => {
  it("keeps sealed blobs in local storage under the id and slot", async () => {
    vi.spyOn(globalThis, "fetch");
    expect(isLoopbackRelay()).toBe(true);
    await RelayClient.putRequest(REQUEST, KEY);
    const stored = localStorage.getItem("vextorin_remote_relay_a1b2_job");
    expect(stored).toBeTruthy();
    expect(stored).not.toContain("secret note");
    expect(await RelayClient.getRequest("a1b2", KEY)).toEqual(REQUEST);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("reports a full local storage", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota exceeded");
    });
    await expect(RelayClient.putRequest(REQUEST, KEY)).rejects.toThrow("loopback relay write failed: quota exceeded");
  });
});
