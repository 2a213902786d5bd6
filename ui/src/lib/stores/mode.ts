import { create } from "zustand";
import { readChoice, writeStored } from "../storage";

export type Mode = "guided" | "pro";

interface ModeState {
  mode: Mode;
  setMode: (mode: Mode) => void;
}

export const ModeStore = create<ModeState>((set) => ({
  mode: readChoice<Mode>("vextorin-mode", ["guided", "pro"], "guided"),
  setMode: (mode) => {
    writeStored("vextorin-mode", mode);
    set({ mode });
  },
}));
