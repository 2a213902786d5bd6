import { act, fireEvent, waitFor } from "@testing-library/react";
import { vi } from "vitest";
import { ANSWER_WAIT_MS } from "./answerGuard";

/** Once a question's answer has waited its moment and can be given (see kit/answerGuard). */
export async function answerable(button: HTMLElement) {
  // (testing-library's waitFor would wait on faked timers for good)
  if (vi.isFakeTimers()) act(() => vi.advanceTimersByTime(ANSWER_WAIT_MS));
  else await waitFor(() => expect(button).not.toHaveAttribute("aria-disabled"), { timeout: 5000 });
  expect(button).not.toHaveAttribute("aria-disabled");
  return button;
}

const CODES: Record<string, string> = { Enter: "Enter", " ": "Space", Escape: "Escape", Tab: "Tab", Shift: "ShiftLeft", ">": "Period" };

/**
 * A key pressed and released on what has the focus, with the browser's own actions: Enter activates a
 * button on its keypress, Space on its release (a click of detail 0). `hold` leaves it down.
 */
export function press(key: string, { shift = false, hold = false, up = true } = {}) {
  const code = CODES[key] ?? `Key${key.toUpperCase()}`;
  const init = { key, code, shiftKey: shift };
  const target = document.activeElement ?? document.body;
  const onButton = target instanceof HTMLButtonElement;
  if (fireEvent.keyDown(target, init) && key === "Enter") {
    if (fireEvent.keyPress(document.activeElement ?? document.body, { ...init, charCode: 13 }) && onButton)
      fireEvent.click(target, { detail: 0 });
  }
  if (hold || !up) return;
  const now = document.activeElement ?? document.body;
  if (fireEvent.keyUp(now, init) && key === " " && onButton && now === target) fireEvent.click(target, { detail: 0 });
}
