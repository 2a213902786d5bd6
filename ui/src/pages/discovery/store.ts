import { create } from "zustand";

// Minimal stand-in; the switch discovery page brings the real store.
interface DiscoveryState {
  listening: boolean;
  autostartIntent: string | null | undefined;
  armAutostart: (iface: string | null) => void;
}

export const DiscoveryStore = create<DiscoveryState>((set) => ({
  listening: false,
  autostartIntent: undefined,
  armAutostart: (iface) => set({ autostartIntent: iface }),
}));
