import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EARLY_LIMIT_MS, focusPane, holdKeysOnReturn, registerPaneFocus } from "./paneFocus";

const type = (key: string) => document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
const go = (hash: string) => {
  location.hash = hash;
  window.dispatchEvent(new HashChangeEvent("hashchange"));
};
// A terminal pane that takes the keyboard now; what reached it is in `typed`.
function terminalComes(pane: string) {
  const typed: string[] = [];
  const unregister = registerPaneFocus(
    pane as never,
    () => undefined,
    (d) => typed.push(d),
  );
  focusPane(pane as never);
  return { typed, unregister };
}

describe("keys typed right after a return to the terminal page", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    location.hash = "#/settings";
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // What the terminal gets when it comes `after` ms past the return, with the page left meanwhile or not.
  it.each([
    { what: "a terminal shown at once", after: 0, leave: false, got: "ab\r" },
    { what: "a terminal a loaded machine shows after 4 s", after: 4000, leave: false, got: "ab\r" },
    { what: "a terminal just inside the bound", after: EARLY_LIMIT_MS - 1, leave: false, got: "ab\r" },
    { what: "a terminal that never came within the bound", after: EARLY_LIMIT_MS + 1, leave: false, got: "" },
    { what: "the page left before the terminal came", after: 1000, leave: true, got: "" },
  ])("$what", ({ after, leave, got }) => {
    const stop = holdKeysOnReturn("/terminal", () => true);
    go("#/terminal");
    const held = ["a", "b", "Enter"].map((k) => type(k));
    expect(held).toEqual([false, false, false]); // taken from the page, kept for the terminal
    if (leave) go("#/settings");
    vi.advanceTimersByTime(after);
    const { typed, unregister } = terminalComes("p0");
    expect(typed.join("")).toBe(got);
    // Once the hold is over, keys are the page's again.
    expect(type("c")).toBe(true);
    unregister();
    stop();
  });

  it("leaves keys aimed at a field alone", () => {
    const stop = holdKeysOnReturn("/terminal", () => true);
    go("#/terminal");
    const field = document.body.appendChild(document.createElement("input"));
    expect(field.dispatchEvent(new KeyboardEvent("keydown", { key: "x", bubbles: true, cancelable: true }))).toBe(true);
    const { typed, unregister } = terminalComes("p1");
    expect(typed).toEqual([]);
    field.remove();
    unregister();
    stop();
  });
});
