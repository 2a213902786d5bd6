import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { CaptureLog, LOG_LIMIT } from "./captureLog";
import { checkConnectionImport } from "./importCheck";
import { SCRIPTS_KEY, TEMPLATES, loadStoredScripts, type AutomationScript } from "./scripts";
import { FIX_WATCH_MS, TerminalStore, VaultStore, freshPane, launchRemediation } from "./store";

const rec = (over: Record<string, unknown> = {}) => ({
  name: "core",
  protocol: "ssh",
  host: "10.0.0.1",
  port: 22,
  username: "admin",
  authKind: "password",
  ...over,
});

describe("checkConnectionImport", () => {
  it.each([
    [{}, "Imported data must be an array of connections"],
    [Array.from({ length: 201 }, () => rec()), "Too many connections (max 200)"],
    [[rec(), null], "record 1 is not an object"],
    [[rec(), rec({ protocol: "ftp" })], 'record 1: unknown protocol "ftp"'],
    [[rec({ authKind: "token" })], 'record 0: unknown authKind "token"'],
    [[rec({ protocol: 5 })], '"protocol" must be a string'],
    [[rec({ name: "  " })], 'record 0: "name" must not be empty'],
    [[rec({ host: "h".repeat(256) })], 'record 0: "host" exceeds 255 characters'],
    [[rec({ port: 0 })], 'record 0: "port" must be an integer between 1 and 65535'],
    [[rec({ port: " " })], 'record 0: "port" must be an integer between 1 and 65535'],
    [[rec({ port: 22.5 })], 'record 0: "port" must be an integer between 1 and 65535'],
  ])("rejects %#", (data, error) => {
    expect(checkConnectionImport(data)).toEqual({ ok: false, error });
  });

  it("accepts a text port as a number, keeps texts as they came and drops other keys", () => {
    const got = checkConnectionImport([rec({ port: "22", username: "", name: " sw1 ", id: "x", secret: "s" })]);
    expect(got).toEqual({
      ok: true,
      records: [{ name: " sw1 ", protocol: "ssh", host: "10.0.0.1", port: 22, username: "", authKind: "password" }],
    });
  });
});

describe("CaptureLog", () => {
  it("keeps exactly the newest 500,000 characters", () => {
    const log = new CaptureLog();
    log.append("a".repeat(LOG_LIMIT));
    log.append("b");
    expect(log.size).toBe(LOG_LIMIT);
    const text = log.text();
    expect(text.length).toBe(LOG_LIMIT);
    expect(text.endsWith("ab")).toBe(true);
  });
});

describe("stored scripts", () => {
  afterEach(() => localStorage.clear());
  it("fall back to the six templates when absent or not JSON", () => {
    expect(loadStoredScripts().map((s) => s.id)).toEqual(TEMPLATES.map((s) => s.id));
    localStorage.setItem(SCRIPTS_KEY, "{not json");
    expect(loadStoredScripts()).toHaveLength(6);
  });
});

describe("TerminalStore scripts and fixes", () => {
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
    TerminalStore.setState({
      activePaneId: "pane-0",
      scriptState: null,
      scripts: [script],
      panes: {
        "pane-0": { ...freshPane(), connectionId: "c1", connected: true },
        "pane-1": freshPane(),
        "pane-2": freshPane(),
        "pane-3": freshPane(),
      },
    });
  });
  afterEach(() => {
    TerminalStore.getState().abortScript();
    bridge.remove();
    vi.useRealTimers();
    localStorage.clear();
  });

  it("an expect step matches a prompt followed by colour codes and types its line", () => {
    const s = TerminalStore.getState();
    s.runScript(script.id);
    s.appendLog("pane-0", "banner\r\nRouter");
    expect(TerminalStore.getState().scriptState?.activeStepIndex).toBe(0);
    s.appendLog("pane-0", "#\x1b[0m\x1b[1;32m");
    expect(TerminalStore.getState().scriptState?.status).toBe("completed");
    expect(bridge.calls).toContainEqual({ cmd: "terminal_write", args: { paneId: "pane-0", data: "show ver\n" } });
  });

  it("output of another pane does not feed the running step", () => {
    TerminalStore.getState().runScript(script.id);
    TerminalStore.getState().appendLog("pane-1", "Router#");
    expect(TerminalStore.getState().scriptState?.status).toBe("running");
  });

  it("an expression that does not compile fails the script", () => {
    TerminalStore.setState({ scripts: [{ ...script, steps: [{ ...script.steps[0], value: "[" }] }] });
    TerminalStore.getState().runScript(script.id);
    const run = TerminalStore.getState().scriptState;
    expect(run?.status).toBe("failed");
    expect(run?.error).toMatch(/^Regex error: /);
  });

  it("delay steps type in order and complete", async () => {
    TerminalStore.setState({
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
    TerminalStore.getState().runScript(script.id);
    await vi.advanceTimersByTimeAsync(199);
    expect(bridge.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.calls.map((c) => c.args.data)).toEqual(["uname -a\n"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.calls.map((c) => c.args.data)).toEqual(["uname -a\n", "df -h\n"]);
    expect(TerminalStore.getState().scriptState?.status).toBe("completed");
  });

  it("a device fix runs after the pane connects and settles false after 120 s without a prompt", async () => {
    const onSettle = vi.fn();
    launchRemediation({ connectionId: "c9", script, onSettle });
    const pane = TerminalStore.getState().panes["pane-0"];
    expect(pane).toMatchObject({ connectionId: "c9", connecting: true, reconnectEpoch: 1 });
    TerminalStore.getState().setConnected("pane-0", true);
    await vi.advanceTimersByTimeAsync(800);
    expect(TerminalStore.getState().scriptState?.status).toBe("running");
    await vi.advanceTimersByTimeAsync(FIX_WATCH_MS);
    expect(onSettle).toHaveBeenCalledExactlyOnceWith(false);
    expect(TerminalStore.getState().scriptState?.status).toBe("running");
  });

  it("a device fix settles true when its script completes", async () => {
    const onSettle = vi.fn();
    launchRemediation({ connectionId: "c9", script, onSettle });
    TerminalStore.getState().setConnected("pane-0", true);
    await vi.advanceTimersByTimeAsync(800);
    TerminalStore.getState().appendLog("pane-0", "sw1#");
    expect(onSettle).toHaveBeenCalledExactlyOnceWith(true);
  });
});

describe("TerminalStore vault side", () => {
  afterEach(() => delete window.__VEXTORIN__);

  it("outside the desktop shell reports the preview", async () => {
    await VaultStore.getState().refreshStatus();
    expect(VaultStore.getState()).toMatchObject({ status: { exists: false, unlocked: false }, vaultError: "preview" });
  });

  it("a wrong password keeps the back end's text", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "vault_unlock") throw "Wrong master password";
      return null;
    });
    expect(await VaultStore.getState().unlockVault("x".repeat(12))).toBe(false);
    expect(VaultStore.getState().vaultError).toBe("Wrong master password");
  });

  it("a new layout or a lock restores a maximised pane", async () => {
    installFakeBridge();
    TerminalStore.setState({ layout: "quad" });
    TerminalStore.getState().setMaximizedPaneId("pane-2");
    TerminalStore.getState().setLayout("double");
    expect(TerminalStore.getState().maximizedPaneId).toBeNull();
    TerminalStore.getState().setMaximizedPaneId("pane-1");
    await VaultStore.getState().lockVault();
    expect(TerminalStore.getState().maximizedPaneId).toBeNull();
  });

  it("locking disconnects all four panes and resets them", async () => {
    const fake = installFakeBridge();
    TerminalStore.setState({ layout: "quad", mirrorInput: true });
    VaultStore.setState({ connections: [rec() as never] });
    await VaultStore.getState().lockVault();
    expect(fake.calls.map((c) => c.cmd)).toEqual([
      "terminal_disconnect",
      "terminal_disconnect",
      "terminal_disconnect",
      "terminal_disconnect",
      "vault_lock",
    ]);
    expect(VaultStore.getState()).toMatchObject({ status: { exists: true, unlocked: false }, connections: [] });
    expect(TerminalStore.getState()).toMatchObject({ layout: "single", mirrorInput: false });
  });
});

describe("typed input", () => {
  afterEach(() => delete window.__VEXTORIN__);
  it("mirrored in the split layout reaches the two visible connected panes only", async () => {
    const { deliverInput } = await import("./input");
    const fake = installFakeBridge((_cmd, args) => {
      if (args.paneId === "pane-1") throw "Session is no longer accepting input";
      return null;
    });
    const on = { ...freshPane(), connectionId: "c", connected: true };
    TerminalStore.setState({
      layout: "double",
      mirrorInput: true,
      panes: { "pane-0": on, "pane-1": on, "pane-2": on, "pane-3": freshPane() },
    });
    deliverInput("pane-0", "ls\r");
    expect(fake.calls.map((c) => c.args.paneId)).toEqual(["pane-0", "pane-1"]);
    await vi.waitFor(() =>
      expect(TerminalStore.getState().panes["pane-1"].sessionError).toBe(
        "Input not delivered: Session is no longer accepting input",
      ),
    );
    TerminalStore.setState({ mirrorInput: false });
    deliverInput("pane-2", "x");
    expect(fake.calls.at(-1)).toEqual({ cmd: "terminal_write", args: { paneId: "pane-2", data: "x" } });
  });
});
