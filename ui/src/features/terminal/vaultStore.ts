import { create } from "zustand";
import { errorText, isDesktopShell } from "../../lib/bridge";
import {
  deleteConnection as deleteConnectionCommand,
  listConnections,
  saveConnection as saveConnectionCommand,
  vaultInit,
  vaultLock,
  vaultMoveAside,
  vaultStatus,
  vaultUnlock,
} from "./commands";
import { PaneStore } from "./panes";
import type { ConnectionInput, ConnectionSummary, VaultStatus } from "./types";

export type { ConnectionInput, ConnectionSummary, VaultStatus } from "./types";

/** The connection vault: whether it exists and is open, and the saved connections. */
interface VaultState {
  status: VaultStatus | null;
  connections: ConnectionSummary[];
  vaultError: string | null;
  /** The name a damaged vault file was moved aside to, once it has been. */
  keptAsideAs: string | null;

  refreshStatus: () => Promise<void>;
  moveDamagedVaultAside: () => Promise<void>;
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
    keptAsideAs: null,

    refreshStatus: async () => {
      if (!isDesktopShell()) {
        set({ status: { exists: false, unlocked: false }, vaultError: "preview" });
        return;
      }
      try {
        const answer = await vaultStatus();
        const status = { exists: answer?.exists === true, unlocked: answer?.unlocked === true, damaged: answer?.damaged === true };
        set({ status });
        if (status.unlocked) await get().loadConnections();
      } catch (e) {
        set({ vaultError: errorText(e) });
      }
    },
    moveDamagedVaultAside: async () => {
      set({ vaultError: null });
      try {
        set({ keptAsideAs: await vaultMoveAside() });
      } catch (e) {
        set({ vaultError: errorText(e) });
      }
      await get().refreshStatus();
    },
    initVault: async (master) => openVault(vaultInit, master),
    unlockVault: async (master) => openVault(vaultUnlock, master),

    lockVault: async () => {
      const panes = PaneStore.getState();
      await panes.closeSessions();
      await vaultLock().catch(() => undefined);
      set({ status: { exists: true, unlocked: false }, connections: [] });
      panes.resetPanes();
    },

    loadConnections: async () => {
      try {
        set({ connections: await listConnections() });
      } catch (e) {
        set({ vaultError: errorText(e) });
        await recheckStatus();
      }
    },
    saveConnection: async (connection, secret, keyPassphrase) => {
      let id: string;
      try {
        id = await saveConnectionCommand({
          connection,
          secret: secret || null,
          keyPassphrase: keyPassphrase || null,
        });
      } catch (e) {
        await recheckStatus();
        throw e;
      }
      await get().loadConnections();
      return id;
    },
    deleteConnection: async (id) => {
      try {
        await deleteConnectionCommand({ id });
        set({ vaultError: null });
        await get().loadConnections();
      } catch (e) {
        set({ vaultError: errorText(e) });
        await recheckStatus();
      }
    },
  };

  /** After a failed vault command: a file found damaged has been locked, so the page turns into the offer to move it aside. */
  async function recheckStatus() {
    try {
      const answer = await vaultStatus();
      set({ status: { exists: answer?.exists === true, unlocked: answer?.unlocked === true, damaged: answer?.damaged === true } });
    } catch {
      // the failure at hand is already shown
    }
  }

  async function openVault(open: typeof vaultInit, master: string): Promise<boolean> {
    set({ vaultError: null });
    try {
      await open({ master });
    } catch (e) {
      set({ vaultError: errorText(e) });
      // the file may have turned out damaged: the page then offers the way out
      await get().refreshStatus();
      return false;
    }
    set({ keptAsideAs: null });
    await get().refreshStatus();
    return true;
  }
});
