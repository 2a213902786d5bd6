import { create } from "zustand";
import { errorText } from "../../lib/bridge";
import { terminalConnect, terminalConnectSerial, terminalDisconnect, terminalForgetHostkey } from "./commands";
import { CaptureLog } from "./captureLog";
import { readStored, writeStored } from "../../lib/storage";
import type { HostKeyNotice } from "./types";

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
  /** Why the pane's session ended ("user", "device", "network", "failed", "quit"); null while it runs. */
  ended: string | null;
  /** What the SSH session decided about the server's key, shown in the pane's frame. */
  hostKeyNotices: HostKeyNotice[];
}

export interface HostKeyChange {
  host: string;
  expected: string;
  got: string;
}

/** What the panes tell those who act on their sessions (the automation, device fixes). */
export type PaneEvent =
  | { kind: "output"; pane: PaneId; text: string }
  | { kind: "connected"; pane: PaneId }
  /** A pane got a new target or was disconnected, or every session was closed. */
  | { kind: "sessionsReset" };

interface PanesState {
  layout: Layout;
  /** The connection list beside the panes is hidden for room. */
  listHidden: boolean;
  /** A pane shown alone over the layout's room, or null. */
  maximizedPaneId: PaneId | null;
  activePaneId: PaneId;
  mirrorInput: boolean;
  panes: Record<PaneId, PaneState>;
  /** The serial port and speed opened last, offered again by the serial dialog. */
  lastSerial: { path: string; baud: number } | null;

  /** The pane's session text so far. */
  paneLog: (pane: PaneId) => string;
  /** The reconnect epoch the pane's last session was started for. */
  epochLastStarted: (pane: PaneId) => number | undefined;
  /** Calls the listener with every pane event until the returned function is called. */
  watch: (listener: (event: PaneEvent) => void) => () => void;
  setLayout: (layout: Layout) => void;
  setActivePaneId: (pane: PaneId) => void;
  setMirrorInput: (on: boolean) => void;
  setListHidden: (hidden: boolean) => void;
  setMaximizedPaneId: (pane: PaneId | null) => void;
  setHostKeyChange: (pane: PaneId, change: HostKeyChange | null) => void;
  /** Forgets the stored key the pane was refused for; the next connection pins the offered one. */
  forgetHostKey: (pane: PaneId) => Promise<void>;
  connect: (pane: PaneId, connectionId: string) => void;
  /**
   * The user chose a connection for the active pane. A pane whose session is up or coming up is never
   * replaced by it: the same connection again is the same action (a double-click), another one opens in
   * the layout's next empty pane, else the answer is "ask" and nothing happens until the user confirms.
   */
  choose: (connectionId: string) => "opened" | "same" | "ask";
  openSerial: (pane: PaneId, path: string, baud: number) => void;
  /** Starts the pane's session; answers the session's id as its events carry it, when the back end names it. */
  startSession: (pane: PaneId) => Promise<number | null>;
  disconnect: (pane: PaneId) => Promise<void>;
  setConnected: (pane: PaneId, connected: boolean) => void;
  /** The session ended and says why; the pane keeps its output until the user reconnects or clears it. */
  setEnded: (pane: PaneId, reason: string) => void;
  addHostKeyNotice: (pane: PaneId, notice: HostKeyNotice) => void;
  /** A new session to the pane's own target, asked for by the user. */
  reconnect: (pane: PaneId) => void;
  /** Empties an ended pane, back to the connection choice. */
  clearPane: (pane: PaneId) => void;
  setSessionError: (pane: PaneId, error: string | null) => void;
  appendLog: (pane: PaneId, text: string) => void;
  clearLog: (pane: PaneId) => void;
  /** Ends every pane's session. */
  closeSessions: () => Promise<void>;
  /** Back to one empty pane, as after unlocking. */
  resetPanes: () => void;
}

/** Where the serial port and speed opened last are kept across runs of the program. */
export const LAST_SERIAL_KEY = "vextorin_last_serial";

/** The serial port and speed opened last in an earlier run, when what is kept reads as one. */
export function storedLastSerial(): { path: string; baud: number } | null {
  try {
    const v = JSON.parse(readStored(LAST_SERIAL_KEY) ?? "null") as { path?: unknown; baud?: unknown } | null;
    if (v && typeof v.path === "string" && v.path && typeof v.baud === "number" && Number.isInteger(v.baud) && v.baud > 0)
      return { path: v.path, baud: v.baud };
  } catch {
    // unreadable: nothing to offer
  }
  return null;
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
  ended: null,
  hostKeyNotices: [],
});

const freshPanes = (epochOf: (pane: PaneId) => number = () => 0) =>
  Object.fromEntries(PANE_IDS.map((p) => [p, freshPane(epochOf(p))])) as Record<PaneId, PaneState>;

/** The terminal's panes: layout, focus, and each pane's session and its text. */
export const PaneStore = create<PanesState>((set, get) => {
  // Memory that outlives the page's views for as long as the store lives.
  const logs = new Map<PaneId, CaptureLog>(PANE_IDS.map((p) => [p, new CaptureLog()]));
  const epochsStarted = new Map<PaneId, number>();
  const listeners = new Set<(event: PaneEvent) => void>();

  const tell = (event: PaneEvent) => {
    for (const listener of [...listeners]) listener(event);
  };

  const patchPane = (pane: PaneId, patch: Partial<PaneState>) =>
    set((s) => ({ panes: { ...s.panes, [pane]: { ...s.panes[pane], ...patch } } }));

  const resetTarget = (pane: PaneId, target: Partial<PaneState>) => {
    logs.get(pane)?.clear();
    tell({ kind: "sessionsReset" });
    set((s) => ({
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
    lastSerial: null,

    paneLog: (pane) => logs.get(pane)?.text() ?? "",
    epochLastStarted: (pane) => epochsStarted.get(pane),
    watch: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // The keys stay with a pane the layout shows.
    setLayout: (layout) =>
      set((s) => ({
        layout,
        maximizedPaneId: null,
        activePaneId: LAYOUT_PANES[layout].includes(s.activePaneId) ? s.activePaneId : LAYOUT_PANES[layout][0],
      })),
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
    choose: (connectionId) => {
      const s = get();
      const here = s.panes[s.activePaneId];
      if (!here.connected && !here.connecting) {
        s.connect(s.activePaneId, connectionId);
        return "opened";
      }
      if (here.connectionId === connectionId && !here.serial) return "same";
      const free = LAYOUT_PANES[s.layout].find((p) => !s.panes[p].connectionId && !s.panes[p].serial);
      if (!free) return "ask";
      set({ activePaneId: free });
      s.connect(free, connectionId);
      return "opened";
    },
    openSerial: (pane, path, baud) => {
      set({ lastSerial: { path, baud } });
      writeStored(LAST_SERIAL_KEY, JSON.stringify({ path, baud }));
      resetTarget(pane, { serial: { protocol: "serial", name: `${path} @ ${baud}`, path, baud } });
    },
    reconnect: (pane) => {
      const p = get().panes[pane];
      if (p.serial) get().openSerial(pane, p.serial.path, p.serial.baud);
      else if (p.connectionId) get().connect(pane, p.connectionId);
    },
    clearPane: (pane) => {
      logs.get(pane)?.clear();
      set((s) => ({ panes: { ...s.panes, [pane]: freshPane(s.panes[pane].reconnectEpoch) } }));
    },

    startSession: async (pane) => {
      const p = get().panes[pane];
      epochsStarted.set(pane, p.reconnectEpoch);
      try {
        if (p.serial) return await terminalConnectSerial({ paneId: pane, path: p.serial.path, baud: p.serial.baud });
        if (p.connectionId) return await terminalConnect({ paneId: pane, connectionId: p.connectionId });
      } catch (e) {
        patchPane(pane, { connecting: false, connected: false, sessionError: errorText(e) });
      }
      return null;
    },

    // The pane keeps its target and output, marked as ended, until the user reconnects or clears it.
    disconnect: async (pane) => {
      tell({ kind: "sessionsReset" });
      try {
        await terminalDisconnect({ paneId: pane });
      } catch {
        // the session is gone either way
      }
      patchPane(pane, { connected: false, connecting: false, ended: get().panes[pane].ended ?? "user" });
    },

    setConnected: (pane, connected) => {
      patchPane(pane, { connected, connecting: false });
      if (connected) tell({ kind: "connected", pane });
    },

    setEnded: (pane, ended) => patchPane(pane, { ended, connected: false, connecting: false }),
    addHostKeyNotice: (pane, notice) => patchPane(pane, { hostKeyNotices: [...get().panes[pane].hostKeyNotices, notice] }),
    setSessionError: (pane, sessionError) => patchPane(pane, { sessionError }),

    appendLog: (pane, text) => {
      logs.get(pane)?.append(text);
      if (!get().panes[pane].hasLog) patchPane(pane, { hasLog: true });
      tell({ kind: "output", pane, text });
    },
    clearLog: (pane) => {
      logs.get(pane)?.clear();
      patchPane(pane, { hasLog: false });
    },

    closeSessions: async () => {
      tell({ kind: "sessionsReset" });
      for (const paneId of PANE_IDS) {
        await terminalDisconnect({ paneId }).catch(() => undefined);
      }
    },
    resetPanes: () => {
      tell({ kind: "sessionsReset" });
      set((s) => ({
        layout: "single",
        maximizedPaneId: null,
        activePaneId: "pane-0",
        mirrorInput: false,
        panes: freshPanes((p) => s.panes[p].reconnectEpoch),
      }));
    },
  };
});

export function paneLog(pane: PaneId): string {
  return PaneStore.getState().paneLog(pane);
}

export function epochLastStarted(pane: PaneId): number | undefined {
  return PaneStore.getState().epochLastStarted(pane);
}
