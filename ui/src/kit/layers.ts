// The frame's one stacking order for whole-window layers, lowest first. Tailwind
// reads these literal class names from this file.
export const layers = {
  /** Dialogs a page opens over itself. */
  pageDialog: "z-40",
  /** Dialogs opened from any page (beam, remediation, check requests). */
  dialog: "z-50",
  /** The remote-check worker panel, opened by a link from outside. */
  workerPanel: "z-[60]",
  /** The update prompt stays reachable over everything else. */
  updatePrompt: "z-[70]",
  /** A button's tooltip, over whatever layer holds the button. */
  tooltip: "z-[80]",
} as const;
