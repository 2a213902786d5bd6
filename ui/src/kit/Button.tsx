import {
  forwardRef,
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type FocusEvent,
  type ForwardedRef,
  type MouseEvent,
  type PointerEvent,
} from "react";
import { createPortal } from "react-dom";
import { LoaderCircle } from "lucide-react";
import { classNames } from "./classNames";
import { layers } from "./layers";
import { useAnswerWait } from "./answerGuard";
import { placeFocus } from "./focusMark";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "destructive" | "outline";
export type ButtonSize = "sm" | "md" | "lg" | "icon" | "icon-sm";

const variants: Record<ButtonVariant, string> = {
  primary: "bg-gradient-to-b from-primary to-primary-hover text-primary-foreground shadow-sm hover:brightness-110 active:brightness-95",
  secondary: "bg-surface-container-high text-on-surface hover:bg-surface-container-highest",
  ghost: "bg-transparent text-on-surface-variant hover:bg-surface-container-high hover:text-on-surface",
  destructive: "bg-destructive text-destructive-foreground hover:brightness-110 active:brightness-95",
  outline: "bg-card text-on-surface shadow-sm ring-1 ring-border/60 hover:bg-surface-container-low",
};

const sizes: Record<ButtonSize, string> = {
  sm: "h-8 px-3 text-[13px] gap-1.5 [&_svg]:size-4",
  md: "h-10 px-5 text-sm [&_svg]:size-4",
  lg: "h-12 px-6 text-base [&_svg]:size-5",
  icon: "size-10 [&_svg]:size-[18.4px]",
  "icon-sm": "size-8 [&_svg]:size-4",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
}

interface TipPlace {
  /** The button's centre, its bottom and its top. */
  x: number;
  below: number;
  above: number;
}

// Space kept between a tooltip and the window's edges, and between it and its button.
const TIP_EDGE = 8;
const TIP_GAP = 6;
const TIP_MAX_WIDTH = `min(20rem, calc(100vw - ${2 * TIP_EDGE}px))`;

/**
 * A tooltip as wide as its words (up to 20rem, never wider than the window), centred under its
 * button but moved in to stay whole inside the window, and above the button where there is no room
 * below. Measured before it is painted, so it never shows wrapped at the window's edge.
 */
function Tip({ title, place }: { title: string; place: TipPlace }) {
  const ref = useRef<HTMLSpanElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { clientWidth: vw, clientHeight: vh } = document.documentElement;
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const left = Math.max(TIP_EDGE, Math.min(place.x - w / 2, vw - TIP_EDGE - w));
    const below = place.below + TIP_GAP;
    const top = below + h + TIP_EDGE > vh ? Math.max(TIP_EDGE, place.above - TIP_GAP - h) : below;
    setAt({ left, top });
  }, [title, place.x, place.below, place.above]);
  return (
    <span
      ref={ref}
      role="tooltip"
      className={classNames(
        "pointer-events-none fixed w-max rounded-md bg-popover px-2 py-1 text-xs text-popover-foreground shadow-md ring-1 ring-border",
        layers.tooltip,
      )}
      style={{ maxWidth: TIP_MAX_WIDTH, ...(at ? { left: at.left, top: at.top } : { left: 0, top: 0, visibility: "hidden" }) }}
    >
      {title}
    </span>
  );
}

/**
 * The button's `title`, drawn by the page rather than by the window: a native tooltip stays on screen
 * when its button goes away under a still pointer, this one goes with the button.
 */
function useTooltip(
  title: string | undefined,
  rest: Pick<ButtonProps, "onPointerEnter" | "onPointerLeave" | "onPointerDown" | "onFocus" | "onBlur">,
) {
  const [place, setPlace] = useState<TipPlace | null>(null);
  if (!title) return { handlers: rest, tip: null };
  const show = (el: HTMLElement) => {
    const r = el.getBoundingClientRect();
    setPlace({ x: r.left + r.width / 2, below: r.bottom, above: r.top });
  };
  const handlers = {
    onPointerEnter: (e: PointerEvent<HTMLButtonElement>) => {
      show(e.currentTarget);
      rest.onPointerEnter?.(e);
    },
    onPointerLeave: (e: PointerEvent<HTMLButtonElement>) => {
      setPlace(null);
      rest.onPointerLeave?.(e);
    },
    onPointerDown: (e: PointerEvent<HTMLButtonElement>) => {
      setPlace(null);
      rest.onPointerDown?.(e);
    },
    onFocus: (e: FocusEvent<HTMLButtonElement>) => {
      if (e.currentTarget.matches(":focus-visible")) show(e.currentTarget);
      rest.onFocus?.(e);
    },
    onBlur: (e: FocusEvent<HTMLButtonElement>) => {
      setPlace(null);
      rest.onBlur?.(e);
    },
  };
  const tip = place && createPortal(<Tip title={title} place={place} />, document.body);
  return { handlers, tip };
}

/**
 * A button disabled while it had the focus takes it back when it is enabled again, if nothing else took
 * it meanwhile: the keyboard goes on where the user left it, not from the page's top.
 */
function useFocusBack(disabled: boolean, ref: ForwardedRef<HTMLButtonElement>) {
  const own = useRef<HTMLButtonElement | null>(null);
  const lost = useRef(false);
  // read before this render's change reaches the page, which may take the focus away
  const focused = own.current !== null && document.activeElement === own.current;
  useLayoutEffect(() => {
    if (disabled) {
      if (focused) lost.current = true;
      return;
    }
    if (!lost.current) return;
    lost.current = false;
    const now = document.activeElement;
    if (!now || now === document.body || now === own.current) placeFocus(own.current);
  }, [disabled, focused]);
  return useCallback(
    (el: HTMLButtonElement | null) => {
      own.current = el;
      if (typeof ref === "function") ref(el);
      else if (ref) ref.current = el;
    },
    [ref],
  );
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  {
    variant = "primary",
    size = "md",
    loading = false,
    disabled,
    className,
    children,
    type,
    title,
    onPointerEnter,
    onPointerLeave,
    onPointerDown,
    onFocus,
    onBlur,
    onClick,
    ...rest
  },
  ref,
) {
  const { handlers, tip } = useTooltip(title, { onPointerEnter, onPointerLeave, onPointerDown, onFocus, onBlur });
  // A question's answers in its first moments: seen as unavailable, still in the Tab order. The safe answer
  // acts at once.
  const safe = (rest as Record<string, unknown>)["data-safe"] !== undefined;
  const waiting = useAnswerWait() && !safe;
  // A busy button keeps the focus (its work may end or fail while the user waits on it): it looks and
  // acts unavailable, but is not disabled, which would drop the focus on the page's body.
  const off = !!disabled && !loading;
  const own = useFocusBack(off, ref);
  const click = (e: MouseEvent<HTMLButtonElement>) => {
    if (loading) e.preventDefault();
    else onClick?.(e);
  };
  return (
    <>
      <button
        ref={own}
        type={type ?? "button"}
        disabled={off}
        aria-busy={loading || undefined}
        aria-disabled={waiting || loading || undefined}
        onClick={click}
        className={classNames(
          "inline-flex shrink-0 items-center justify-center gap-2 whitespace-nowrap rounded-[var(--radius)] font-medium transition",
          "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background",
          "disabled:pointer-events-none disabled:opacity-50 aria-disabled:cursor-default aria-disabled:opacity-50",
          variants[variant],
          sizes[size],
          className,
        )}
        aria-description={title !== rest["aria-label"] ? title : undefined}
        {...handlers}
        {...rest}
      >
        {loading && <LoaderCircle className="size-4 animate-spin" aria-hidden="true" data-testid="button-spinner" />}
        {children}
      </button>
      {tip}
    </>
  );
});
