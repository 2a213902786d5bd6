import { create } from "zustand";
import { AutomationStore } from "./automation";
import { PaneStore, type PaneId } from "./panes";
import type { AutomationScript } from "./scripts";

/** A fix script to run on a saved device, told how it ended. */
export interface RemediationRequest {
  connectionId: string;
  script: AutomationScript;
  onSettle: (ok: boolean) => void;
}

interface PendingFix {
  scriptId: string;
  connectionId: string;
  onSettle: (ok: boolean) => void;
}

export const FIX_START_DELAY_MS = 800;
export const FIX_WATCH_MS = 120_000;

interface RemediationState {
  /** Connects the active pane to the device and runs the script once the session is up. */
  launchRemediation: (req: RemediationRequest) => void;
}

export const RemediationStore = create<RemediationState>(() => {
  const pending = new Map<PaneId, PendingFix>();

  const watchFix = (scriptId: string, onSettle: (ok: boolean) => void) => {
    let settled = false;
    const settle = (ok: boolean) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      unsubscribe();
      onSettle(ok);
    };
    const timer = setTimeout(() => settle(false), FIX_WATCH_MS);
    const unsubscribe = AutomationStore.subscribe((s) => {
      const run = s.scriptState;
      if (run?.scriptId !== scriptId) return;
      if (run.status === "completed") settle(true);
      else if (run.status === "failed") settle(false);
    });
    return settle;
  };

  const connected = (pane: PaneId) => {
    const fix = pending.get(pane);
    if (!fix) return;
    pending.delete(pane);
    // A fix queued for one device never runs on another.
    if (PaneStore.getState().panes[pane].connectionId !== fix.connectionId) {
      fix.onSettle(false);
      return;
    }
    setTimeout(() => {
      if (PaneStore.getState().activePaneId !== pane) {
        fix.onSettle(false);
        return;
      }
      const settle = watchFix(fix.scriptId, fix.onSettle);
      AutomationStore.getState().runScript(fix.scriptId);
      const run = AutomationStore.getState().scriptState;
      if (run?.scriptId === fix.scriptId && run.status !== "running") settle(run.status === "completed");
    }, FIX_START_DELAY_MS);
  };

  PaneStore.getState().watch((event) => {
    if (event.kind === "connected") connected(event.pane);
  });

  return {
    launchRemediation: ({ connectionId, script, onSettle }) => {
      AutomationStore.getState().saveScript(script);
      const panes = PaneStore.getState();
      const pane = panes.activePaneId;
      const previous = pending.get(pane);
      pending.set(pane, { scriptId: script.id, connectionId, onSettle });
      previous?.onSettle(false);
      panes.connect(pane, connectionId);
    },
  };
});

export function launchRemediation(req: RemediationRequest): void {
  RemediationStore.getState().launchRemediation(req);
}
