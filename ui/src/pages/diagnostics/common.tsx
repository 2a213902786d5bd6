import type { KeyboardEvent } from "react";

export const EXAMPLE_DOMAIN = "example.com";

export function onEnter(fn: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter") fn();
  };
}
