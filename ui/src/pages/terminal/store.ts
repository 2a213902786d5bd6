import { create } from "zustand";
import { errorText } from "../../frame/bridge";
import {
  terminalConnect,
  terminalConnectSerial,
  terminalDisconnect,
  terminalForgetHostkey,
  terminalWrite,
} from "./commands";
import { CaptureLog } from "./captureLog";
import { lineOf, loadStoredScripts, storeScripts, type AutomationScript } from "./scripts";
import { feedExpect, startStep } from "./scriptRunner";

export { checkConnectionImport } from "./importCheck";
export { VaultIdleLock, useVaultIdleLock } from "./idleLock";
export { VaultStore, type ConnectionInput, type ConnectionSummary, type VaultStatus } from "./vaultStore";

export type PaneId = "pane-0" | "pane-1" | "pane-2" | "pane-3";
export type Layout = "single" | "double" | "quad";
export const PANE_IDS: PaneId[] = ["pane-0", "pane-1", "pane-2", "pane-3"];
export const LAYOUT_PANES: Record<Layout, PaneId[]> = {
  single: ["pane-0"],
  double: ["pane-0", "pane-1"],
  quad: PANE_IDS,
};

export interface SerialTarget {
  protocol: "serial";
  name: string;
  path: string;
  baud: number;
}

export interface PaneState {
  connectionId: string | null;
  serial: SerialTarget | null;
  connected: boolean;
  connecting: boolean;
  sessionError: string | null;
  hasLog: boolean;
  reconnectEpoch: number;
  /** The server offered a key other than the one pinned for it. */
  hostKeyChange: HostKeyChange | null;
}

export interface HostKeyChange {
  host: string;
  expected: string;
  got: string;
}

export interface ScriptRun {
  scriptId: string;
  activeStepIndex: number;
  status: "running" | "completed" | "failed";
  error: string | null;
}

export interface RemediationRequest {
  connectionId: string;
  script: AutomationScript;
  onSettle: (ok: boolean) => void;
}

interface TerminalState {
  layout: Layout;
  /** The connection list beside the panes is hidden for room. */
  listHidden: boolean;
  /** A pane shown alone over the layout's room, or null. */
  maximizedPaneId: PaneId | null;
  activePaneId: PaneId;
  mirrorInput: boolean;
  panes: Record<PaneId, PaneState>;
  scripts: AutomationScript[];
  scriptState: ScriptRun | null;

  /** The pane's session text so far. */
  paneLog: (pane: PaneId) => string;
  /** The reconnect epoch the pane's last session was started for. */
  epochLastStarted: (pane: PaneId) => number | undefined;
  setLayout: (layout: Layout) => void;
  setActivePaneId: (pane: PaneId) => void;
  setMirrorInput: (on: boolean) => void;
  setListHidden: (hidden: boolean) => void;
  setMaximizedPaneId: (pane: PaneId | null) => void;
  setHostKeyChange: (pane: PaneId, change: HostKeyChange | null) => void;
  /** Forgets the stored key the pane was refused for; the next connection pins the offered one. */
  forgetHostKey: (pane: PaneId) => Promise<void>;
  connect: (pane: PaneId, connectionId: string) => void;
  openSerial: (pane: PaneId, path: string, baud: number) => void;
  startSession: (pane: PaneId) => Promise<void>;
  disconnect: (pane: PaneId) => Promise<void>;
  setConnected: (pane: PaneId, connected: boolean) => void;
  setSessionError: (pane: PaneId, error: string | null) => void;
  appendLog: (pane: PaneId, text: string) => void;
  clearLog: (pane: PaneId) => void;
  loadScripts: () => void;
  saveScript: (script: AutomationScript) => void;
  deleteScript: (id: string) => void;
  runScript: (id: string) => void;
  abortScript: () => void;
  launchRemediation: (req: RemediationRequest) => void;
  /** Stops the script and ends every pane's session. */
  closeSessions: () => Promise<void>;
  /** Back to one empty pane, as after unlocking. */
  resetPanes: () => void;

}

export const freshPane = (reconnectEpoch = 0): PaneState => ({
  connectionId: null,
  serial: null,
  connected: false,
  connecting: false,
  sessionError: null,
  hasLog: false,
  reconnectEpoch,
  hostKeyChange: null,
});

const freshPanes = (): Record<PaneId, PaneState> => ({
  "pane-0": freshPane(),
  "pane-1": freshPane(),
  "pane-2": freshPane(),
  "pane-3": freshPane(),
});

interface PendingFix {
  scriptId: string;
  connectionId: string;
  onSettle: (ok: boolean) => void;
}

export const FIX_START_DELAY_MS = 800;
export const FIX_WATCH_MS = 120_000;

export function paneLog(pane: PaneId): string {
  return TerminalStore.getState().paneLog(pane);
}

export function epochLastStarted(pane: PaneId): number | undefined {
  return TerminalStore.getState().epochLastStarted(pane);
}

export const TerminalStore = create<TerminalState>((set, get) => {
  // Memory that outlives the page's views for as long as the store lives.
  const logs = new Map<PaneId, CaptureLog>(PANE_IDS.map((p) => [p, new CaptureLog()]));
  const epochsStarted = new Map<PaneId, number>();
  const pendingFixes = new Map<PaneId, PendingFix>();
  // The running script's token (older timers and output are ignored), timer and output seen.
  const runner = { token: 0, timer: null as ReturnType<typeof setTimeout> | null, seen: "" };

  const patchPane = (pane: PaneId, patch: Partial<PaneState>) =>
    set((s) => ({ panes: { ...s.panes, [pane]: { ...s.panes[pane], ...patch } } }));

  const stopScript = () => {
    runner.token++;
    if (runner.timer) clearTimeout(runner.timer);
    runner.timer = null;
    runner.seen = "";
  };

  const typeLine = (send: string) => {
    const pane = get().activePaneId;
    if (!send || !get().panes[pane].connected) return;
    terminalWrite({ paneId: pane, data: lineOf(send) }).catch((e) =>
      console.warn("automation write failed:", errorText(e)),
    );
  };

  const fail = (token: number, error: string) => {
    if (token !== runner.token) return;
    stopScript();
    set((s) => (s.scriptState ? { scriptState: { ...s.scriptState, status: "failed", error } } : {}));
  };

  const runningScript = () => {
    const run = get().scriptState;
    if (!run || run.status !== "running") return null;
    return { run, script: get().scripts.find((s) => s.id === run.scriptId) };
  };

  // Walks the running script from its current step; expect steps resume from appendLog.
  const advance = (token: number) => {
    if (token !== runner.token) return;
    const running = runningScript();
    if (!running) return;
    const { run, script } = running;
    runner.seen = "";
    const next = startStep(script, run.activeStepIndex);
    if (next.kind === "done") set({ scriptState: { ...run, status: "completed" } });
    else if (next.kind === "fail") fail(token, next.error);
    else if (next.kind === "wait")
      runner.timer = setTimeout(() => {
        runner.timer = null;
        if (token !== runner.token) return;
        typeLine(next.send);
        const now = get().scriptState;
        if (now?.scriptId === run.scriptId && now.activeStepIndex === run.activeStepIndex) {
          runner.seen = "";
          set({ scriptState: { ...now, activeStepIndex: now.activeStepIndex + 1 } });
          advance(token);
        }
      }, next.ms);
  };

  const onOutput = (text: string) => {
    const running = runningScript();
    if (!running) return;
    const { run, script } = running;
    const fed = feedExpect(script, run.activeStepIndex, runner.seen, text);
    if (fed.kind === "waiting") runner.seen = fed.seen;
    else if (fed.kind === "fail") fail(runner.token, fed.error);
    else if (fed.kind === "matched") {
      typeLine(fed.send);
      runner.seen = "";
      set({ scriptState: { ...run, activeStepIndex: run.activeStepIndex + 1 } });
      advance(runner.token);
    }
  };

  const watchFix = (scriptId: string, onSettle: (ok: boolean) => void) => {
    let settled = false;
    const settle = (ok: boolean) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      unsubscribe();
      onSettle(ok);
    };
    const timer = setTimeout(() => settle(false), FIX_WATCH_MS);
    const unsubscribe = TerminalStore.subscribe((s) => {
      const run = s.scriptState;
      if (run?.scriptId !== scriptId) return;
      if (run.status === "completed") settle(true);
      else if (run.status === "failed") settle(false);
    });
    return settle;
  };

  const resetTarget = (pane: PaneId, target: Partial<PaneState>) => {
    logs.get(pane)?.clear();
    stopScript();
    set((s) => ({
      scriptState: null,
      panes: {
        ...s.panes,
        [pane]: { ...freshPane(s.panes[pane].reconnectEpoch + 1), connecting: true, ...target },
      },
    }));
  };

  return {
    layout: "single",
    listHidden: false,
    maximizedPaneId: null,
    activePaneId: "pane-0",
    mirrorInput: false,
    panes: freshPanes(),
    scripts: loadStoredScripts(),
    scriptState: null,

    paneLog: (pane) => logs.get(pane)?.text() ?? "",
    epochLastStarted: (pane) => epochsStarted.get(pane),
    setLayout: (layout) => set({ layout, maximizedPaneId: null }),
    setActivePaneId: (activePaneId) => set({ activePaneId }),
    setMirrorInput: (mirrorInput) => set({ mirrorInput }),
    setListHidden: (listHidden) => set({ listHidden }),
    setMaximizedPaneId: (maximizedPaneId) => set({ maximizedPaneId }),
    setHostKeyChange: (pane, hostKeyChange) => patchPane(pane, { hostKeyChange }),
    forgetHostKey: async (pane) => {
      const change = get().panes[pane].hostKeyChange;
      if (!change) return;
      await terminalForgetHostkey({ host: change.host, fingerprint: change.expected });
      patchPane(pane, { hostKeyChange: null, sessionError: null });
    },

    connect: (pane, connectionId) => resetTarget(pane, { connectionId }),
    openSerial: (pane, path, baud) =>
      resetTarget(pane, { serial: { protocol: "serial", name: `${path} @ ${baud}`, path, baud } }),

    startSession: async (pane) => {
      const p = get().panes[pane];
      epochsStarted.set(pane, p.reconnectEpoch);
      try {
        if (p.serial) await terminalConnectSerial({ paneId: pane, path: p.serial.path, baud: p.serial.baud });
        else if (p.connectionId) await terminalConnect({ paneId: pane, connectionId: p.connectionId });
      } catch (e) {
        patchPane(pane, { connecting: false, connected: false, sessionError: errorText(e) });
      }
    },

    disconnect: async (pane) => {
      stopScript();
      set({ scriptState: null });
      try {
        await terminalDisconnect({ paneId: pane });
      } catch {
        // the session is gone either way
      }
      set((s) => ({ panes: { ...s.panes, [pane]: freshPane(s.panes[pane].reconnectEpoch) } }));
    },

    setConnected: (pane, connected) => {
      patchPane(pane, { connected, connecting: false });
      if (!connected) return;
      const fix = pendingFixes.get(pane);
      if (!fix) return;
      pendingFixes.delete(pane);
      // A fix queued for one device never runs on another.
      if (get().panes[pane].connectionId !== fix.connectionId) {
        fix.onSettle(false);
        return;
      }
      setTimeout(() => {
        if (get().activePaneId !== pane) {
          fix.onSettle(false);
          return;
        }
        const settle = watchFix(fix.scriptId, fix.onSettle);
        get().runScript(fix.scriptId);
        const run = get().scriptState;
        if (run?.scriptId === fix.scriptId && run.status !== "running") settle(run.status === "completed");
      }, FIX_START_DELAY_MS);
    },

    setSessionError: (pane, sessionError) => patchPane(pane, { sessionError }),

    appendLog: (pane, text) => {
      logs.get(pane)?.append(text);
      if (!get().panes[pane].hasLog) patchPane(pane, { hasLog: true });
      if (pane === get().activePaneId) onOutput(text);
    },
    clearLog: (pane) => {
      logs.get(pane)?.clear();
      patchPane(pane, { hasLog: false });
    },

    loadScripts: () => set({ scripts: loadStoredScripts() }),
    saveScript: (script) => {
      const list = get().scripts;
      const scripts = list.some((s) => s.id === script.id)
        ? list.map((s) => (s.id === script.id ? script : s))
        : [...list, script];
      storeScripts(scripts);
      set({ scripts });
    },
    deleteScript: (id) => {
      const scripts = get().scripts.filter((s) => s.id !== id);
      storeScripts(scripts);
      set({ scripts });
      if (get().scriptState?.scriptId === id) get().abortScript();
    },
    runScript: (id) => {
      stopScript();
      set({ scriptState: { scriptId: id, activeStepIndex: 0, status: "running", error: null } });
      advance(runner.token);
    },
    abortScript: () => {
      stopScript();
      set({ scriptState: null });
    },

    launchRemediation: ({ connectionId, script, onSettle }) => {
      get().saveScript(script);
      const pane = get().activePaneId;
      const previous = pendingFixes.get(pane);
      pendingFixes.set(pane, { scriptId: script.id, connectionId, onSettle });
      previous?.onSettle(false);
      get().connect(pane, connectionId);
    },

    closeSessions: async () => {
      stopScript();
      for (const paneId of PANE_IDS) {
        await terminalDisconnect({ paneId }).catch(() => undefined);
      }
    },
    resetPanes: () =>
      set((s) => ({
        layout: "single",
        maximizedPaneId: null,
        activePaneId: "pane-0",
        mirrorInput: false,
        scriptState: null,
        panes: {
          "pane-0": freshPane(s.panes["pane-0"].reconnectEpoch),
          "pane-1": freshPane(s.panes["pane-1"].reconnectEpoch),
          "pane-2": freshPane(s.panes["pane-2"].reconnectEpoch),
          "pane-3": freshPane(s.panes["pane-3"].reconnectEpoch),
        },
      })),
  };
});

export function launchRemediation(req: RemediationRequest): void {
  TerminalStore.getState().launchRemediation(req);
}
