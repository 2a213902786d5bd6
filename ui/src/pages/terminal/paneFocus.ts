import type { PaneId } from "../../features/terminal/panes";

// Each shown terminal registers how to give it the keyboard; the page hands it to the active pane only.
const focusers = new Map<PaneId, () => void>();

export function registerPaneFocus(pane: PaneId, focus: () => void): () => void {
  focusers.set(pane, focus);
  return () => {
    if (focusers.get(pane) === focus) focusers.delete(pane);
  };
}

/** Gives the keyboard to the pane's terminal, when it shows one. */
export function focusPane(pane: PaneId) {
  focusers.get(pane)?.();
}
