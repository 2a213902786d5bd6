import { create } from "zustand";

// Minimal stand-in; the terminal page brings the real store.
export interface ScriptStep {
  id: string;
  type: "expect" | "delay";
  value: string;
  send: string;
}

export interface AutomationScript {
  id: string;
  name: string;
  description: string;
  steps: ScriptStep[];
}

export interface ConnectionSummary {
  id: string;
  name: string;
  host: string;
  port: number;
  protocol: string;
}

export interface RemediationLaunch {
  connectionId: string;
  script: AutomationScript;
  onSettle: (ok: boolean) => void;
}

interface TerminalState {
  status: { exists: boolean; unlocked: boolean } | null;
  connections: ConnectionSummary[];
  vaultError: string | null;
  refreshStatus: () => Promise<void>;
  launchRemediation: (req: RemediationLaunch) => void;
}

export const TerminalStore = create<TerminalState>((set) => ({
  status: null,
  connections: [],
  vaultError: null,
  refreshStatus: async () => set({ status: { exists: false, unlocked: false }, vaultError: "preview" }),
  launchRemediation: () => {},
}));

export function launchRemediation(req: RemediationLaunch): void {
  TerminalStore.getState().launchRemediation(req);
}

export function checkConnectionImport(data: unknown): unknown {
  return data;
}

export function VaultIdleLock(): null {
  return null;
}
