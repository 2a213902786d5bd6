import { createContext, useContext, useRef } from "react";
import { useStore, type StoreApi } from "zustand";

/** Whether what is below is on screen: false inside a hidden tab panel (at any depth). */
export const ShownContext = createContext(true);

export function useShown(): boolean {
  return useContext(ShownContext);
}

/**
 * A store's value as a view shows it: followed while the view is shown, held as it was while the
 * view is hidden (a hidden tab keeps its state but draws nothing, however fast the store changes),
 * and current again the moment the view shows.
 */
export function useWhileShown<S, U>(store: StoreApi<S>, selector: (s: S) => U): U {
  const shown = useShown();
  const held = useRef<{ value: U } | null>(null);
  return useStore(store, (s) => {
    if (shown || held.current === null) held.current = { value: selector(s) };
    return held.current.value;
  });
}

/** The whole state, for views that read most of it. */
export const wholeState = <S>(s: S): S => s;
