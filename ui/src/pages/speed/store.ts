// Minimal stand-in for the Speed Test page's store; the Speed Test page's own version replaces it.
import { create } from "zustand";

export interface SpeedResult {
  downMbps: number | null;
  upMbps: number | null;
  latencyMs: number | null;
  retransPct: number | null;
  server: string | null;
  serverCountry: string | null;
}

export const emptySpeedResult = (): SpeedResult => ({
  downMbps: null,
  upMbps: null,
  latencyMs: null,
  retransPct: null,
  server: null,
  serverCountry: null,
});

interface SpeedState {
  phase: "idle" | "discovering" | "download" | "upload" | "done";
  liveDown: number | null;
  liveUp: number | null;
  result: SpeedResult;
  error: string | null;
  run: () => Promise<void>;
  cancel: () => void;
}

export const SpeedTestStore = create<SpeedState>((set) => ({
  phase: "idle",
  liveDown: null,
  liveUp: null,
  result: emptySpeedResult(),
  error: null,
  run: async () => {
    set({ phase: "done", result: emptySpeedResult(), error: "Speed test is not available in this build." });
  },
  cancel: () => set({ phase: "idle", liveDown: null, liveUp: null, result: emptySpeedResult(), error: null }),
}));
