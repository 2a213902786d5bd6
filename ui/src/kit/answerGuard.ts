import { createContext, useContext, useLayoutEffect, useState, type RefObject } from "react";
import rule from "./answerRule.json";
import { isTabKey } from "./keys";

/**
 * A question that shows under the user's hands takes none of the keys they were typing as its answer: the
 * keys pressed in its first moments, and keys held down from before it showed, answer nothing; Tab,
 * Shift+Tab and the modifiers move and hold at once, and the safe answer acts at once by Escape or the
 * pointer, since it changes nothing. The window's own questions keep the same rule
 * (src/shell/answer_gate.hpp), read from the same file with the same table of cases.
 */

/** How long after a question shows its answers wait: longer than a typing burst, shorter than reading it. */
export const ANSWER_WAIT_MS: number = rule.waitMs;

/** The clock the rule reads: monotonic, so a wall clock set back or forward moves no wait. */
export const guardClock = () => performance.now();

export type KeyKind = "move" | "hold" | "safe" | "answer";

const HOLDING = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "CapsLock", "NumLock", "Fn"]);

/** What a key does to a question: Tab moves, a modifier holds, Escape gives the safe answer, anything else may answer. */
export function keyKind(key: string): KeyKind {
  if (key === "Tab") return "move";
  if (key === "Escape") return "safe";
  return HOLDING.has(key) ? "hold" : "answer";
}

/**
 * A key event's kind: Shift+Tab is Tab whatever WebKit names it. Enter and Space wait even on the safe
 * answer: they are typed as text, and a question that shows under typing is not answered by it unseen.
 */
export function eventKeyKind(e: KeyboardEvent): KeyKind {
  return isTabKey(e) ? "move" : keyKind(e.key);
}

/** One question's keys, from the moment it showed. Keys are named by the physical key (`code`). */
export class AnswerGate {
  readonly readyAt: number;
  private readonly before: Set<string>;
  private readonly taken = new Set<string>();
  private readonly refused = new Set<string>(); // pressed in the first moments: answers nothing until released

  constructor(shownAt: number, downBefore: Iterable<string>, wait = ANSWER_WAIT_MS) {
    this.readyAt = shownAt + wait;
    this.before = new Set(downBefore);
  }

  ready(now: number) {
    return now >= this.readyAt;
  }

  /** Whether the question gets this press. The wait runs once, from the showing: nothing restarts it. */
  press(key: string, kind: KeyKind, now: number): boolean {
    if (this.before.has(key) || this.refused.has(key)) return false; // a repeat of a key that answers nothing
    if (kind === "answer" && !this.ready(now)) {
      this.refused.add(key);
      return false;
    }
    this.taken.add(key);
    return true;
  }

  /** Whether the question gets this release: only of a press it took. */
  release(key: string): boolean {
    this.before.delete(key);
    this.refused.delete(key);
    return this.taken.delete(key);
  }

  /** Keys whose press the question saw (taken or refused) and whose release has not come yet. */
  pending(): string[] {
    return [...this.taken, ...this.refused];
  }
}

export const keyId = (e: KeyboardEvent) => e.code || e.key;

// Which keys are down, as the page sees them; and keys that answered a question that has gone, whose
// remaining events (the keypress WebKit sends after an Escape's keydown, repeats, the release) reach
// nothing: not the terminal the focus went back to.
const down = new Set<string>();
const spent = new Set<string>();

function swallow(e: KeyboardEvent) {
  e.preventDefault();
  e.stopImmediatePropagation();
}

if (typeof window !== "undefined") {
  window.addEventListener(
    "keydown",
    (e) => {
      if (spent.has(keyId(e))) return swallow(e);
      down.add(keyId(e));
    },
    true,
  );
  window.addEventListener("keypress", (e) => spent.has(keyId(e)) && swallow(e), true);
  window.addEventListener(
    "keyup",
    (e) => {
      down.delete(keyId(e));
      if (spent.delete(keyId(e))) swallow(e);
    },
    true,
  );
  // Keys released while the window had no focus never report their release.
  window.addEventListener("blur", () => {
    down.clear();
    spent.clear();
  });
}

/** Keys down now: a question that shows takes none of their presses as an answer. */
export const keysDown = () => [...down];

/** The rest of these keys' events go nowhere. */
export function spendKeys(keys: Iterable<string>) {
  for (const k of keys) if (down.has(k)) spent.add(k);
}

/** Whether the answers of the question around are still waiting (they look and act unavailable). */
export const AnswerWait = createContext(false);
export const useAnswerWait = () => useContext(AnswerWait);

/**
 * Guards the question shown in `ref` while `asking`: its answer keys and clicks count only after the wait
 * (the safe answer's at once; a click never when it is the second of a double-click), the key that answers it reaches nothing after
 * it, and the safe answer (`[data-safe]`, else the first button) has the focus as it shows. With `modal`
 * the question takes every key of the window, wherever the focus is; else only keys aimed inside it.
 * Returns whether the answers still wait.
 */
export function useAnswerGate(ref: RefObject<HTMLElement | null>, asking: boolean, modal = false): boolean {
  const [waiting, setWaiting] = useState(asking);
  useLayoutEffect(() => {
    const box = ref.current;
    if (!asking || !box) return;
    const g = new AnswerGate(guardClock(), keysDown());
    setWaiting(true);
    // They are available exactly when they look it: once the wait's timer has run (never before its end on
    // the monotonic clock, later on a page too busy to run it).
    let shown = false;
    const now = () => (shown ? Math.max(guardClock(), g.readyAt) : Math.min(guardClock(), g.readyAt - 1));
    const timer = setTimeout(
      () => {
        shown = true;
        setWaiting(false);
      },
      Math.max(0, g.readyAt - guardClock()),
    );
    let lastPress = false;
    const filter = (e: KeyboardEvent) => {
      if (!modal && !(e.target instanceof Node && box.contains(e.target))) return;
      const id = keyId(e);
      let pass: boolean;
      if (e.type === "keydown") pass = lastPress = g.press(id, eventKeyKind(e), now());
      else if (e.type === "keyup") pass = g.release(id);
      else pass = lastPress;
      if (!pass) swallow(e);
    };
    const click = (e: MouseEvent) => {
      // Only the pointer's click on the safe answer acts at once: one that Enter or Space makes (detail 0)
      // waits with its key.
      const safe = e.detail === 1 && e.target instanceof Element && !!e.target.closest("[data-safe]");
      if ((!safe && !g.ready(now())) || e.detail >= 2) swallow(e as unknown as KeyboardEvent);
    };
    for (const type of ["keydown", "keypress", "keyup"]) window.addEventListener(type, filter as EventListener, true);
    box.addEventListener("click", click, true);
    return () => {
      clearTimeout(timer);
      for (const type of ["keydown", "keypress", "keyup"]) window.removeEventListener(type, filter as EventListener, true);
      box.removeEventListener("click", click, true);
      // The key that answered (or any still down that the question took) ends here.
      spendKeys(g.pending());
    };
  }, [asking, modal, ref]);
  return asking && waiting;
}

/** The focus as a dialog shows: its safe answer (`data-safe`), else what it names (`data-autofocus`), else `rest`. */
export function focusSafeAnswer(box: HTMLElement, rest = "button:not([disabled])") {
  for (const sel of ["[data-safe]", "[data-autofocus]", rest]) {
    const e = box.querySelector<HTMLElement>(sel);
    if (e) return e.focus();
  }
}
