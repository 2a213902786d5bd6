import { useLayoutEffect, useRef, type HTMLAttributes, type KeyboardEvent, type ReactNode } from "react";
import { AnswerWait, focusSafeAnswer, useAnswerGate } from "./answerGuard";
import { classNames } from "./classNames";
import { isTabKey } from "./keys";
import { layers } from "./layers";

const FOCUSABLE =
  "button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [href], [tabindex]:not([tabindex='-1'])";

export interface DialogProps extends Omit<HTMLAttributes<HTMLDivElement>, "onKeyDown"> {
  /** Where the dialog sits in the window's stacking order. */
  layer: keyof typeof layers;
  /** Called on Escape; leave out while the dialog may not be dismissed. */
  onClose?: () => void;
  /** Classes of the dimmed layer behind the dialog (colour, blur, padding). */
  backdropClassName?: string;
  /**
   * A question that opens by itself under the user's hands (not a form they asked for): its answers wait a
   * moment after it shows (see useAnswerGate), its safe answer (`data-safe`) has the focus.
   */
  question?: boolean;
  children: ReactNode;
}

// Open dialogs, the latest last: only the top one holds the focus.
const openDialogs: HTMLElement[] = [];

// Focus that left for nowhere: its control was disabled (a busy button) or removed.
function focusLost(box: HTMLElement) {
  const now = document.activeElement as (HTMLElement & { disabled?: boolean }) | null;
  return !now || now === document.body || !now.isConnected || (box.contains(now) && now.disabled === true);
}

const KEY_EVENTS = ["keydown", "keypress", "keyup"] as const;

/**
 * A modal dialog over the whole window: Escape closes, Tab stays inside,
 * focus returns where it was when the dialog goes away. No key reaches what
 * lies behind it.
 */
export function Dialog({ layer, onClose, backdropClassName, question, className, children, ...panel }: DialogProps) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const waiting = useAnswerGate(box, !!question, true);

  // Before the first paint, so that no key handled after the dialog shows finds the focus behind it.
  useLayoutEffect(() => {
    const el = box.current!;
    const before = document.activeElement as HTMLElement | null;
    openDialogs.push(el);
    focusSafeAnswer(el, FOCUSABLE);
    // No key reaches what lies behind the dialog.
    const filter = (e: globalThis.KeyboardEvent) => {
      if (openDialogs.at(-1) !== el || (e.target instanceof Node && el.contains(e.target))) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      el.focus();
    };
    for (const type of KEY_EVENTS) window.addEventListener(type, filter, true);
    // The dialog keeps the focus (and with it Escape and Tab) when the control holding it goes
    // busy or away after one of the dialog's own actions; the dialog itself takes it then.
    const keep = () => {
      if (openDialogs.at(-1) === el && focusLost(el)) el.focus();
    };
    keep();
    const watch = new MutationObserver(keep);
    watch.observe(el, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled", "hidden"] });
    // Checked once the focus has settled, not while it moves between two controls.
    const settle = () => requestAnimationFrame(keep);
    el.addEventListener("focusout", settle);
    return () => {
      for (const type of KEY_EVENTS) window.removeEventListener(type, filter, true);
      watch.disconnect();
      el.removeEventListener("focusout", settle);
      openDialogs.splice(openDialogs.indexOf(el), 1);
      before?.focus?.();
    };
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.stopPropagation();
      close.current?.();
      return;
    }
    if (!isTabKey(e) || !box.current) return;
    const items = Array.from(box.current.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.closest("[hidden]"));
    e.preventDefault();
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at === items.length - 1 ? 0 : at + 1;
    items[next].focus();
  };

  return (
    <div
      className={classNames("fixed inset-0 flex items-center justify-center", layers[layer], backdropClassName)}
      onKeyDown={onKeyDown}
      // a click on the dimmed area keeps focus (and so Escape) inside the dialog
      onMouseDown={(e) => e.target === e.currentTarget && e.preventDefault()}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        data-waiting={waiting || undefined}
        className={classNames("outline-none", className)}
        {...panel}
      >
        <AnswerWait.Provider value={waiting}>{children}</AnswerWait.Provider>
      </div>
    </div>
  );
}
