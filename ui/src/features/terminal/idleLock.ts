import { useEffect } from "react";
import { create } from "zustand";
import { VaultStore } from "./vaultStore";

export const IDLE_LOCK_MS = 900_000;
export const IDLE_WARNING_MS = 60_000;

interface IdleLockView {
  warning: boolean;
  secondsLeft: number;
  reset: () => void;
}

// One idle lock for the whole application; the terminal page reads its warning.
const IdleLockStore = create<IdleLockView>(() => ({ warning: false, secondsLeft: 0, reset: () => undefined }));

export function useVaultIdleLock(): IdleLockView {
  return IdleLockStore();
}

/** Mounted once at the root: locks an unlocked vault after 15 minutes without input. */
export function VaultIdleLock(): null {
  const unlocked = VaultStore((s) => s.status?.unlocked === true);

  useEffect(() => {
    if (!unlocked) {
      IdleLockStore.setState({ warning: false, secondsLeft: 0, reset: () => undefined });
      return;
    }
    let warnTimer: ReturnType<typeof setTimeout> | undefined;
    let lockTimer: ReturnType<typeof setTimeout> | undefined;
    let countdown: ReturnType<typeof setInterval> | undefined;
    const clearAll = () => {
      clearTimeout(warnTimer);
      clearTimeout(lockTimer);
      clearInterval(countdown);
    };
    const arm = () => {
      clearAll();
      IdleLockStore.setState({ warning: false, secondsLeft: 0 });
      warnTimer = setTimeout(() => {
        IdleLockStore.setState({ warning: true, secondsLeft: IDLE_WARNING_MS / 1000 });
        countdown = setInterval(() => {
          const left = Math.max(0, IdleLockStore.getState().secondsLeft - 1);
          IdleLockStore.setState({ secondsLeft: left });
          if (left === 0) clearInterval(countdown);
        }, 1000);
      }, IDLE_LOCK_MS - IDLE_WARNING_MS);
      lockTimer = setTimeout(() => {
        clearAll();
        IdleLockStore.setState({ warning: false, secondsLeft: 0 });
        void VaultStore.getState().lockVault();
      }, IDLE_LOCK_MS);
    };
    // Once the warning is up only a deliberate key press keeps the vault open.
    const onMouse = () => {
      if (!IdleLockStore.getState().warning) arm();
    };
    window.addEventListener("mousemove", onMouse);
    window.addEventListener("keydown", arm);
    IdleLockStore.setState({ reset: arm });
    arm();
    return () => {
      clearAll();
      window.removeEventListener("mousemove", onMouse);
      window.removeEventListener("keydown", arm);
      IdleLockStore.setState({ warning: false, secondsLeft: 0, reset: () => undefined });
    };
  }, [unlocked]);

  return null;
}
