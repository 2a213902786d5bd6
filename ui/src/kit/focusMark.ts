/**
 * Focus that the page places, or that the keyboard moves, is drawn as keyboard focus. WebKit's
 * :focus-visible stays off after a pointer press even when the page then moves the focus (a question's
 * safe answer, a row's neighbour), and Return would act on a control nobody sees. The mark goes on the
 * focused element unless a pointer press put the focus there; the focus-visible style reads it (index.css).
 */
export const FOCUS_MARK = "data-focus-mark";

// What the last pointer press landed on, until a key is pressed or the window loses the focus.
let pressed: Node | null = null;

function mark(e: Element | null) {
  if (e instanceof HTMLElement && e !== document.body) e.setAttribute(FOCUS_MARK, "");
}

if (typeof window !== "undefined") {
  const press = (e: Event) => {
    pressed = e.target instanceof Node ? e.target : null;
  };
  window.addEventListener("pointerdown", press, true);
  window.addEventListener("mousedown", press, true);
  window.addEventListener(
    "keydown",
    (e) => {
      pressed = null;
      // a key pressed on what a press focused: the keyboard acts on it now, so it shows
      if (!["Shift", "Control", "Alt", "Meta"].includes(e.key)) mark(document.activeElement);
    },
    true,
  );
  // Back from a file dialog or another window, the focus returns to its control: drawn.
  window.addEventListener("blur", () => (pressed = null));
  window.addEventListener("focus", () => mark(document.activeElement));
  document.addEventListener(
    "focusin",
    (e) => {
      const t = e.target as HTMLElement;
      if (pressed && t.contains(pressed)) t.removeAttribute?.(FOCUS_MARK);
      else mark(t);
    },
    true,
  );
  document.addEventListener("focusout", (e) => (e.target as HTMLElement).removeAttribute?.(FOCUS_MARK), true);
}

/** Moves the focus to `el` and draws it there, as the page's own move. */
export function placeFocus(el: HTMLElement | null | undefined) {
  if (!el) return false;
  el.focus();
  mark(el);
  return document.activeElement === el;
}
