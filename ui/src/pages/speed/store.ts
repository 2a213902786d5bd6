import { create } from "zustand";

// Minimal stand-in; the speed page brings the real store.
export interface SpeedResult {
  downMbps: number | null;
  upMbps: number | null;
  latencyMs: number | null;
  retransPct: number | null;
  server: string | null;
  serverCountry: string | null;
}

export type SpeedPhase = "idle" | "discovering" | "download" | "upload" | "done";

interface SpeedTestState {
  phase: SpeedPhase;
  liveDown: number | null;
  liveUp: number | null;
  result: SpeedResult | null;
  error: string | null;
  run: () => void;
  cancel: () => void;
}

export const SpeedTestStore = create<SpeedTestState>((set) => ({
  phase: "idle",
  liveDown: null,
  liveUp: null,
  result: null,
  error: null,
  run: () => {},
  cancel: () => set({ phase: "idle" }),
}));
