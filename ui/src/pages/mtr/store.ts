// Minimal stand-in for the Path Analysis page's store; that page's own version replaces it.
import { create } from "zustand";
import { callCommand, errorText, isDesktopShell, listenEvent } from "../../frame/bridge";

export interface PathError {
  message: string;
  needsPrivilege: boolean;
}

interface PathState {
  target: string;
  targetIp: string | null;
  protocol: "icmp" | "udp" | "tcp";
  maxTtl: number;
  running: boolean;
  hops: unknown[];
  round: number;
  error: PathError | null;
  setTarget: (target: string) => void;
  start: (unprivileged?: boolean) => Promise<void>;
  stop: () => Promise<void>;
}

let unlisten: (() => void) | null = null;

export const PathStore = create<PathState>((set, get) => ({
  target: "",
  targetIp: null,
  protocol: "icmp",
  maxTtl: 30,
  running: false,
  hops: [],
  round: 0,
  error: null,
  setTarget: (target) => set({ target }),
  start: async (unprivileged = false) => {
    const { target, protocol, maxTtl } = get();
    set({ running: true, error: null, hops: [], round: 0, targetIp: null });
    unlisten?.();
    unlisten = null;
    try {
      unlisten = await listenEvent<{ hops?: unknown[]; round?: number; targetIp?: string | null }>(
        "mtr://update",
        ({ payload }) => set({ hops: payload.hops ?? [], round: payload.round ?? 0, targetIp: payload.targetIp ?? null }),
      );
      const ip = await callCommand<string | null>("start_mtr", { target, options: { protocol, maxTtl, unprivileged } });
      set({ targetIp: ip ?? null });
    } catch (e) {
      set({ running: false, error: { message: errorText(e), needsPrivilege: false } });
    }
  },
  stop: async () => {
    if (isDesktopShell()) await callCommand("stop_mtr").catch(() => undefined);
    unlisten?.();
    unlisten = null;
    set({ running: false });
  },
}));

export function toCsv(hops: unknown[]): string {
  return JSON.stringify(hops);
}
