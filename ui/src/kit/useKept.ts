import { useCallback, useRef, useState } from "react";
import { create } from "zustand";

/**
 * Values pages keep while the program runs, by key: a page left and shown again finds what the
 * user typed and its last results. Nothing is written to disk.
 */
export const KeptStore = create<{ values: Record<string, unknown> }>(() => ({ values: {} }));

export type KeptUpdate<T> = T | ((prev: T) => T);

function has(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(KeptStore.getState().values, key);
}

/** The kept value under the key, or the fallback when nothing was kept yet. */
export function keptValue<T>(key: string, fallback: T): T {
  return has(key) ? (KeptStore.getState().values[key] as T) : fallback;
}

export function setKept<T>(key: string, next: KeptUpdate<T>, fallback: T): void {
  const value = typeof next === "function" ? (next as (prev: T) => T)(keptValue(key, fallback)) : next;
  KeptStore.setState((s) => ({ values: { ...s.values, [key]: value } }));
}

/** Forgets every kept value (tests start from a fresh program). */
export function resetKept(): void {
  KeptStore.setState({ values: {} }, true);
}

/**
 * As useState, but under a key the value outlives the component and its setter keeps working
 * after unmount; with a null key it is plain component state.
 */
export function useKept<T>(key: string | null, initial: T): [T, (next: KeptUpdate<T>) => void] {
  const [local, setLocal] = useState<T>(initial);
  const first = useRef(initial);
  const present = KeptStore((s) => key !== null && Object.prototype.hasOwnProperty.call(s.values, key));
  const stored = KeptStore((s) => (key !== null ? (s.values[key] as T) : undefined));
  const set = useCallback(
    (next: KeptUpdate<T>) => {
      if (key === null) setLocal(next);
      else setKept(key, next, first.current);
    },
    [key],
  );
  if (key === null) return [local, set];
  return [present ? (stored as T) : initial, set];
}
