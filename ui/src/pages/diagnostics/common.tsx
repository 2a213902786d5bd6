import type { KeyboardEvent } from "react";

export const EXAMPLE_DOMAIN = "example.com";

export function onEnter(fn: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter") fn();
  };
}

/** A refusal worded as the back end's own (its error table translates it): the call is never made. */
export const refuse = (english: string) => Promise.reject(new Error(english));
