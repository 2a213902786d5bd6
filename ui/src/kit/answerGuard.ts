import { useCallback, useLayoutEffect, useRef, type MouseEvent } from "react";

/**
 * A question that shows under the user's typing takes none of those keys as its answer, and the second
 * click of a double-click is not a click on what the first one opened.
 */

/** Keys closer together than this are one run of typing; an answer by key comes after a pause. */
export const TYPING_PAUSE_MS = 500;

let lastKeyDown = Number.NEGATIVE_INFINITY;
let keyDownBefore = Number.NEGATIVE_INFINITY;

// A held key's repeats count as typing too.
function noteKeyDown() {
  keyDownBefore = lastKeyDown;
  lastKeyDown = Date.now();
}

if (typeof window !== "undefined") window.addEventListener("keydown", noteKeyDown, true);

/**
 * Whether the key pressed last (the one being handled now) came after a pause both in the typing and since
 * the question showed at `shownAt`: only then is it meant for the question.
 */
export function keyIsDeliberate(shownAt: number): boolean {
  return lastKeyDown - Math.max(shownAt, keyDownBefore) >= TYPING_PAUSE_MS;
}

/**
 * Whether a click on one of a question's answers is the user's answer: not the second (or later) click of a
 * series that began before it showed, not a key typed as text activating a button. A click with no key
 * behind it (detail 0, no key lately) is a program's and counts.
 */
export function clickAnswers(shownAt: number, e: { detail: number }): boolean {
  if (e.detail >= 2) return false;
  if (e.detail === 1) return true;
  const byKey = Date.now() - lastKeyDown < 2 * TYPING_PAUSE_MS;
  return !byKey || keyIsDeliberate(shownAt);
}

/**
 * For a question shown while `asking`: wraps each answer's handler so that only a deliberate click or key
 * gives it.
 */
export function useAnswerGuard(asking = true) {
  const shownAt = useRef(Number.POSITIVE_INFINITY);
  useLayoutEffect(() => {
    shownAt.current = asking ? Date.now() : Number.POSITIVE_INFINITY;
  }, [asking]);
  return useCallback(
    (answer: () => void) => (e: MouseEvent) => {
      if (clickAnswers(shownAt.current, e.nativeEvent ?? e)) answer();
    },
    [],
  );
}

/** Now, in the clock the guard reads. */
export const guardClock = () => Date.now();
