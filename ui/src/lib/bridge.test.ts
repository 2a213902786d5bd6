import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { callCommand, errorText, isDesktopShell, listenEvent, NotInDesktopShellError, safeFileName, UNKNOWN_FAILURE } from "./bridge";
import { copyText, saveText } from "./files";

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.restoreAllMocks();
});

describe("callCommand", () => {
  it("outside the shell rejects with the desktop-app message and touches no bridge", async () => {
    expect(isDesktopShell()).toBe(false);
    const err = (await callCommand("list_interfaces").catch((e) => e)) as Error;
    expect(err).toBeInstanceOf(NotInDesktopShellError);
    expect(err.message).toBe('Command "list_interfaces" requires the desktop app (not available in browser preview).');
  });

  it("in the shell passes name and arguments and the answer back", async () => {
    const fake = installFakeBridge((cmd, args) => ({ cmd, args }));
    await expect(callCommand("start_ping", { options: { host: "h" } })).resolves.toEqual({
      cmd: "start_ping",
      args: { options: { host: "h" } },
    });
    expect(fake.calls).toHaveLength(1);
  });

  it("passes a back-end error text through unchanged", async () => {
    installFakeBridge(() => {
      throw "Host is required";
    });
    const err = await callCommand("start_ping", {}).catch((e) => e);
    expect(errorText(err)).toBe("Host is required");
  });
});

describe("listenEvent", () => {
  it("wraps payloads in event records and stops delivering after unlisten", async () => {
    const fake = installFakeBridge();
    const got: unknown[] = [];
    const off = await listenEvent("ping://data", (e) => got.push(e.payload));
    fake.emit("ping://data", "64 bytes from 127.0.0.1");
    fake.emit("ping://data", null);
    off();
    fake.emit("ping://data", "late");
    expect(got).toEqual(["64 bytes from 127.0.0.1", null]);
    expect(fake.listenerCount("ping://data")).toBe(0);
  });
});

describe("errorText", () => {
  it.each<[string, unknown, string]>([
    ["an error", new Error("boom"), "boom"],
    ["a text", "plain text", "plain text"],
    ["an object's message", { message: "from object" }, "from object"],
    ["a number", 42, "42"],
    ["an object's error field", { error: "from an error field" }, "from an error field"],
    ["a nested error", { error: { message: "nested" } }, "nested"],
    ["null", null, UNKNOWN_FAILURE],
    ["undefined", undefined, UNKNOWN_FAILURE],
    ["a blank text", "", UNKNOWN_FAILURE],
    ["an empty object", {}, UNKNOWN_FAILURE],
    ["an event", new Event("error"), UNKNOWN_FAILURE],
    ["an error with no text", new Error(""), UNKNOWN_FAILURE],
  ])("%s is words", (_, value, text) => {
    expect(errorText(value)).toBe(text);
  });
});

describe("safeFileName", () => {
  it.each([
    ["router-1.example.com", "router-1.example.com"],
    ["AbZ09.-", "AbZ09.-"],
    ["a:b/c d", "a_b_c_d"],
    ["Zürich", "Z_rich"],
    ["fe80::1%eth0", "fe80__1_eth0"],
    ["日本", "__"],
  ])("%s -> %s", (input, out) => {
    expect(safeFileName(input)).toBe(out);
  });
});

describe("copyText in a browser", () => {
  it("uses the clipboard when it accepts", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    await copyText("abc");
    expect(writeText).toHaveBeenCalledWith("abc");
    vi.unstubAllGlobals();
  });

  it("falls back to a selected text area when the clipboard refuses", async () => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: vi.fn().mockRejectedValue(new Error("no")) } });
    let copied = "";
    document.execCommand = vi.fn(() => {
      copied = (document.activeElement as HTMLTextAreaElement).value;
      return true;
    });
    await copyText("fallback text");
    expect(copied).toBe("fallback text");
    expect(document.querySelector("textarea")).toBeNull();
    vi.unstubAllGlobals();
  });

  it("rejects when the fallback copy fails too", async () => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: vi.fn().mockRejectedValue(new Error("no")) } });
    document.execCommand = vi.fn(() => false);
    await expect(copyText("x")).rejects.toThrow("Clipboard copy was blocked.");
    vi.unstubAllGlobals();
  });
});

describe("saveText", () => {
  it("in the shell saves through the command and reports a cancel as false", async () => {
    const fake = installFakeBridge(() => false);
    await expect(saveText("r.md", "# r", { title: "Save Report", mime: "text/markdown;charset=utf-8" })).resolves.toBe(false);
    expect(fake.calls[0]).toEqual({ cmd: "save_text_file", args: { filename: "r.md", contents: "# r", title: "Save Report" } });
  });
});
