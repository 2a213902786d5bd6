import { create } from "zustand";
import { isDesktopShell, rawErrorText } from "../../lib/bridge";
import { onCaptureError, onCaptureStopped, onListening, onNeighbor, type CaptureError } from "./events";
import { startDiscovery, stopDiscovery } from "./commands";
import { readStored, writeStored } from "../../lib/storage";
import { isWirelessInterface, neighborKey, parseLoggedPorts, type LoggedPort, type Neighbor } from "./neighbor";

export type { LoggedPort, Neighbor } from "./neighbor";

export const LOGGED_PORTS_KEY = "vextorin_logged_ports";
export const NO_NEIGHBOR_MS = 60_000;

export type { CaptureError };

interface DiscoveryState {
  listening: boolean;
  iface: string | null;
  neighbors: Map<string, Neighbor>;
  /** The back end's text as it came; the page words it when it shows it. */
  error: CaptureError | null;
  wireless: boolean;
  noNeighborTimeout: boolean;
  loggedPorts: LoggedPort[];
  autostartIntent: boolean;
  start: (iface: string | null) => Promise<void>;
  stop: () => Promise<void>;
  addNeighbor: (n: Neighbor) => void;
  setListening: (iface: string | null) => void;
  setError: (e: CaptureError) => void;
  setStopped: () => void;
  loadLoggedPorts: () => void;
  logPort: (location: string, n: Neighbor) => void;
  deleteLoggedPort: (id: string) => void;
  clearLoggedPorts: () => void;
  armAutostart: (iface: string | null) => void;
  consumeAutostart: () => boolean;
}

let timer: ReturnType<typeof setTimeout> | null = null;
function cancelTimer() {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

function newPortId(): string {
  let s = "";
  while (s.length < 7) s += Math.random().toString(36).slice(2);
  return `port-${s.slice(0, 7)}`;
}

function writePorts(list: LoggedPort[]) {
  writeStored(LOGGED_PORTS_KEY, JSON.stringify(list));
}

export const DiscoveryStore = create<DiscoveryState>((set, get) => ({
  listening: false,
  iface: null,
  neighbors: new Map(),
  error: null,
  wireless: false,
  noNeighborTimeout: false,
  loggedPorts: [],
  autostartIntent: false,

  start: async (iface) => {
    cancelTimer();
    set({
      listening: true,
      error: null,
      neighbors: new Map(),
      wireless: isWirelessInterface(iface),
      noNeighborTimeout: false,
    });
    const mine = setTimeout(() => {
      if (timer !== mine) return;
      timer = null;
      const s = get();
      if (s.listening && s.neighbors.size === 0) set({ noNeighborTimeout: true });
    }, NO_NEIGHBOR_MS);
    timer = mine;
    try {
      await startDiscovery({ interface: iface ?? null });
    } catch (e) {
      cancelTimer();
      set({ listening: false, error: { message: rawErrorText(e), needsPrivilege: false } });
    }
  },

  stop: async () => {
    cancelTimer();
    try {
      await stopDiscovery();
    } catch {
      // the capture may already be gone; the page shows it stopped either way
    }
    set({ listening: false, noNeighborTimeout: false });
  },

  addNeighbor: (n) => {
    const neighbors = new Map(get().neighbors);
    neighbors.set(neighborKey(n), n);
    set({ neighbors, noNeighborTimeout: false });
  },

  setListening: (iface) => set({ listening: true, iface, wireless: isWirelessInterface(iface) }),

  setError: (e) => {
    cancelTimer();
    set({ error: e, listening: false, noNeighborTimeout: false });
  },

  setStopped: () => {
    cancelTimer();
    set({ listening: false, noNeighborTimeout: false });
  },

  loadLoggedPorts: () => set({ loggedPorts: parseLoggedPorts(readStored(LOGGED_PORTS_KEY)) }),

  logPort: (location, n) => {
    const entry: LoggedPort = {
      id: newPortId(),
      location,
      timestamp: Date.now(),
      protocol: n.protocol,
      deviceId: n.deviceId ?? null,
      portId: n.portId ?? null,
      vlan: n.vlan ?? null,
      sourceMac: n.sourceMac,
      mgmtAddress: n.mgmtAddress ?? null,
    };
    const loggedPorts = [entry, ...get().loggedPorts];
    set({ loggedPorts });
    writePorts(loggedPorts);
  },

  deleteLoggedPort: (id) => {
    const loggedPorts = get().loggedPorts.filter((p) => p.id !== id);
    set({ loggedPorts });
    writePorts(loggedPorts);
  },

  clearLoggedPorts: () => {
    set({ loggedPorts: [] });
    try {
      window.localStorage.removeItem(LOGGED_PORTS_KEY);
    } catch {
      // storage unavailable: the list is empty for this run anyway
    }
  },

  armAutostart: (iface) => {
    set({ autostartIntent: true });
    queueMicrotask(() => {
      if (get().consumeAutostart() && !get().listening) void get().start(iface);
    });
  },

  consumeAutostart: () => {
    const intent = get().autostartIntent;
    set({ autostartIntent: false });
    return intent;
  },
}));

// The bridge the subscriptions were made on (a new one only appears in tests).
let wired: unknown = null;

/** Subscribes the store to the capture events; once per front-end load, in the desktop shell only. */
export function wireDiscoveryEvents(): void {
  if (!isDesktopShell() || wired === window.__VEXTORIN__) return;
  wired = window.__VEXTORIN__;
  const s = () => DiscoveryStore.getState();
  void onNeighbor((n) => s().addNeighbor(n)).catch(() => {});
  void onListening((iface) => s().setListening(iface)).catch(() => {});
  void onCaptureError((e) => s().setError(e)).catch(() => {});
  void onCaptureStopped(() => s().setStopped()).catch(() => {});
}
