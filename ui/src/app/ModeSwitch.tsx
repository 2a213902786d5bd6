import { useLayoutEffect, useRef, type ReactNode } from "react";
import { Button, placeFocus } from "../kit";
import { ModeStore, type Mode } from "../lib/stores/mode";

// Set by the switch that was pressed, read by the one the other shell shows in its place.
let handOver = false;

/**
 * The switch between the simple and the advanced view. Each view has its own, in the same place: the
 * focus goes from the one pressed to the one shown, so the keyboard goes on from there, not from the top.
 */
export function ModeSwitch({ to, title, children }: { to: Mode; title: string; children: ReactNode }) {
  const ref = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (!handOver) return;
    handOver = false;
    placeFocus(ref.current);
  }, []);
  return (
    <Button
      ref={ref}
      variant="ghost"
      size="sm"
      title={title}
      onClick={(e) => {
        handOver = document.activeElement === e.currentTarget || e.detail === 0;
        ModeStore.getState().setMode(to);
      }}
    >
      {children}
    </Button>
  );
}
