import { create } from "zustand";
import { callCommand, errorText, isDesktopShell } from "../../frame/bridge";
import { TerminalStore } from "./store";

export interface ConnectionSummary {
  id: string;
  name: string;
  protocol: string;
  host: string;
  port: number;
  username: string;
  authKind: string;
  hasSecret: boolean;
  updatedAt: number;
}

export interface ConnectionInput {
  id?: string;
  name: string;
  protocol: string;
  host: string;
  port: number;
  username: string;
  authKind: string;
}

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
}

/** The connection vault: whether it exists and is open, and the saved connections. */
interface VaultState {
  status: VaultStatus | null;
  connections: ConnectionSummary[];
  vaultError: string | null;

  refreshStatus: () => Promise<void>;
  initVault: (master: string) => Promise<boolean>;
  unlockVault: (master: string) => Promise<boolean>;
  lockVault: () => Promise<void>;
  loadConnections: () => Promise<void>;
  saveConnection: (connection: ConnectionInput, secret?: string | null, keyPassphrase?: string | null) => Promise<string>;
  deleteConnection: (id: string) => Promise<void>;
}

export const VaultStore = create<VaultState>((set, get) => {
  return {
    status: null,
    connections: [],
    vaultError: null,

    refreshStatus: async () => {
      if (!isDesktopShell()) {
        set({ status: { exists: false, unlocked: false }, vaultError: "preview" });
        return;
      }
      try {
        const answer = await callCommand<Partial<VaultStatus> | null>("vault_status");
        const status = { exists: answer?.exists === true, unlocked: answer?.unlocked === true };
        set({ status });
        if (status.unlocked) await get().loadConnections();
      } catch (e) {
        set({ vaultError: errorText(e) });
      }
    },
    initVault: async (master) => openVault("vault_init", master),
    unlockVault: async (master) => openVault("vault_unlock", master),

    lockVault: async () => {
      const panes = TerminalStore.getState();
      await panes.closeSessions();
      await callCommand("vault_lock").catch(() => undefined);
      set({ status: { exists: true, unlocked: false }, connections: [] });
      panes.resetPanes();
    },

    loadConnections: async () => {
      try {
        set({ connections: await callCommand<ConnectionSummary[]>("list_connections") });
      } catch (e) {
        set({ vaultError: errorText(e) });
      }
    },
    saveConnection: async (connection, secret, keyPassphrase) => {
      const id = await callCommand<string>("save_connection", {
        connection,
        secret: secret || null,
        keyPassphrase: keyPassphrase || null,
      });
      await get().loadConnections();
      return id;
    },
    deleteConnection: async (id) => {
      try {
        await callCommand("delete_connection", { id });
        set({ vaultError: null });
        await get().loadConnections();
      } catch (e) {
        set({ vaultError: errorText(e) });
      }
    },
  };

  async function openVault(cmd: "vault_init" | "vault_unlock", master: string): Promise<boolean> {
    set({ vaultError: null });
    try {
      await callCommand(cmd, { master });
    } catch (e) {
      set({ vaultError: errorText(e) });
      return false;
    }
    await get().refreshStatus();
    return true;
  }
});
