import { create } from "zustand";

// Minimal stand-in; the path page brings the real store.
interface PathState {
  target: string;
  running: boolean;
  setTarget: (target: string) => void;
  start: (unprivileged?: boolean) => void;
}

export const PathStore = create<PathState>((set) => ({
  target: "",
  running: false,
  setTarget: (target) => set({ target }),
  start: () => {},
}));

export function toCsv(): string {
  return "";
}
