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

/**
 * One question's keys, from the moment it showed. Keys are named by the physical key (`code`). Every press is
 * judged by when it was made (see pressedAt), not when the page handles it: keys that wait behind a busy page
 * or a window manager are not late for it. A burst of typing that began before the question showed answers
 * nothing until it pauses for the wait.
 */
export class AnswerGate {
  private readyAt_: number;
  private availableAt?: number;
  private burst?: number; // the last press of a burst that began before the showing
  private readonly before: Set<string>;
  private readonly taken = new Set<string>();
  private readonly refused = new Set<string>(); // pressed in the first moments: answers nothing until released

  /** `lastPress`: the user's last press (key or pointer) before the question showed, if known. */
  constructor(
    shownAt: number,
    downBefore: Iterable<string>,
    lastPress?: number,
    private readonly wait = ANSWER_WAIT_MS,
  ) {
    this.readyAt_ = shownAt + wait;
    this.before = new Set(downBefore);
    if (lastPress !== undefined && lastPress <= shownAt && shownAt - lastPress < wait) this.burst = lastPress;
  }

  get readyAt() {
    return this.readyAt_;
  }

  /** The question showed later than first stamped: the wait runs from then. */
  shown(at: number) {
    this.readyAt_ = Math.max(this.readyAt_, at + this.wait);
  }

  /** The wait's timer has run: the answers look available from `at` on. */
  madeAvailable(at: number) {
    this.availableAt = Math.max(at, this.readyAt_);
  }

  /** Whether an answer made at `at` counts: after the wait, and once the answers looked available. */
  ready(at: number) {
    return this.availableAt !== undefined && at >= this.availableAt;
  }

  /** Whether the question gets this press, made at `at`. The wait runs once, from the showing: nothing restarts it. */
  press(key: string, kind: KeyKind, at: number): boolean {
    const inBurst = this.burstGoesOn(kind, at);
    if (this.before.has(key) || this.refused.has(key)) return false; // a repeat of a key that answers nothing
    if (kind === "answer" && (inBurst || !this.ready(at))) {
      this.refused.add(key);
      return false;
    }
    this.taken.add(key);
    return true;
  }

  /** Whether a click of the pointer made at `at` answers (the safe answer's aside). It goes on with a burst as a key does. */
  click(at: number): boolean {
    const inBurst = this.goesOn(at);
    return !inBurst && this.ready(at);
  }

  /**
   * A press the question does not get, made at `at`: the pointer beside it (the second press of the
   * double-click that asked), a key aimed elsewhere. It answers nothing, and goes on with a burst as any
   * press does, Tab's moves and held modifiers aside.
   */
  aside(kind: KeyKind, at: number) {
    this.burstGoesOn(kind, at);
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

  /** Tab's moves and held modifiers work the question itself: they neither lengthen a burst nor end it. */
  private burstGoesOn(kind: KeyKind, at: number): boolean {
    return kind !== "move" && kind !== "hold" && this.goesOn(at);
  }

  private goesOn(at: number): boolean {
    if (this.burst === undefined) return false;
    if (at - this.burst >= this.wait) {
      this.burst = undefined; // the burst paused: it is over
      return false;
    }
    this.burst = Math.max(this.burst, at);
    return true;
  }
}

/** The longest an event may have waited on its way to the page; a stamp older than that is not one we trust. */
const OLDEST_EVENT_MS = 60_000;

/**
 * When an event was made, on guardClock: WebKitGTK stamps the user's events with the time the display gave
 * them. A stamp that cannot be that (a script's event, a stamp ahead of now or older than any event still on
 * its way) is taken as now.
 */
export function pressedAt(e: Pick<Event, "timeStamp" | "isTrusted">, now = guardClock()): number {
  const t = e.timeStamp;
  return e.isTrusted && Number.isFinite(t) && t >= now - OLDEST_EVENT_MS && t <= now + 50 ? Math.min(t, now) : now;
}

export const keyId = (e: KeyboardEvent) => e.code || e.key;

// Which keys are down, as the page sees them; the user's last press (key or pointer); and keys that answered
// a question that has gone, whose remaining events (the keypress WebKit sends after an Escape's keydown,
// repeats, the release) reach nothing: not the terminal the focus went back to. A spent key is kept until its
// release is seen, however the window's focus comes and goes meanwhile (as the window's own spent keys); a
// fresh press of it (not a repeat) says its release went elsewhere.
const down = new Set<string>();
const spent = new Set<string>();
let lastPress: number | undefined;

function swallow(e: KeyboardEvent) {
  e.preventDefault();
  e.stopImmediatePropagation();
}

if (typeof window !== "undefined") {
  window.addEventListener(
    "keydown",
    (e) => {
      lastPress = pressedAt(e);
      const id = keyId(e);
      if (spent.has(id)) {
        if (e.repeat) return swallow(e);
        spent.delete(id);
      }
      down.add(id);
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
  window.addEventListener("pointerdown", (e) => (lastPress = pressedAt(e)), true);
  // Keys released while the window had no focus never report their release: the page no longer takes them
  // for down (a spent key stays spent until its release or a fresh press, above).
  window.addEventListener("blur", () => down.clear());
}

/** The user's last press, key or pointer, by when it was made. */
export const lastPressAt = () => lastPress;

/** Keys down now: a question that shows takes none of their presses as an answer. */
export const keysDown = () => [...down];

/** The rest of these keys' events go nowhere. */
export function spendKeys(keys: Iterable<string>) {
  for (const k of keys) spent.add(k);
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
    const g = new AnswerGate(guardClock(), keysDown(), lastPressAt());
    setWaiting(true);
    // They are available exactly when they look it: once the wait's timer has run (never before its end on
    // the monotonic clock, later on a page too busy to run it).
    const timer = setTimeout(
      () => {
        g.madeAvailable(guardClock());
        setWaiting(false);
      },
      Math.max(0, g.readyAt - guardClock()),
    );
    let pressPassed = false;
    const filter = (e: KeyboardEvent) => {
      if (!modal && !(e.target instanceof Node && box.contains(e.target))) {
        if (e.type === "keydown") g.aside(eventKeyKind(e), pressedAt(e));
        return;
      }
      const id = keyId(e);
      let pass: boolean;
      if (e.type === "keydown") pass = pressPassed = g.press(id, eventKeyKind(e), pressedAt(e));
      else if (e.type === "keyup") pass = g.release(id);
      else pass = pressPassed;
      if (!pass) swallow(e);
    };
    const click = (e: MouseEvent) => {
      // Only the pointer's click on the safe answer acts at once: one that Enter or Space makes (detail 0)
      // waits with its key.
      const safe = e.detail === 1 && e.target instanceof Element && !!e.target.closest("[data-safe]");
      const counts = g.click(pressedAt(e));
      if ((!safe && !counts) || e.detail >= 2) swallow(e as unknown as KeyboardEvent);
    };
    // Every press of the pointer, on the question or beside it, goes on with a burst; only a click on an
    // answer can answer.
    const pointer = (e: PointerEvent) => g.aside("answer", pressedAt(e));
    for (const type of ["keydown", "keypress", "keyup"]) window.addEventListener(type, filter as EventListener, true);
    window.addEventListener("pointerdown", pointer, true);
    box.addEventListener("click", click, true);
    return () => {
      clearTimeout(timer);
      for (const type of ["keydown", "keypress", "keyup"]) window.removeEventListener(type, filter as EventListener, true);
      window.removeEventListener("pointerdown", pointer, true);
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
