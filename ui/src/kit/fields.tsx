import {
  forwardRef,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type ReactNode,
  type SelectHTMLAttributes,
  type TextareaHTMLAttributes,
} from "react";
import { ChevronDown } from "lucide-react";
import { classNames } from "./classNames";

const fieldBase =
  "w-full rounded-[var(--radius)] bg-card text-sm text-on-surface shadow-sm ring-1 ring-border/60 outline-none transition " +
  "placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-primary disabled:cursor-not-allowed disabled:opacity-50";

/** An Enter that acts: not the one that ends an input method's composition (Chinese, say), which only ends it. */
export function isEnter(e: KeyboardEvent<HTMLElement>) {
  return e.key === "Enter" && !e.nativeEvent.isComposing && e.keyCode !== 229;
}

/** A field's key handler that runs its form on Enter, as a click on the form's button would. */
export function onEnter(run: () => void) {
  return (e: KeyboardEvent<HTMLElement>) => {
    if (!isEnter(e)) return;
    e.preventDefault();
    run();
  };
}

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement> & { mono?: boolean }>(function Input(
  { mono, className, ...rest },
  ref,
) {
  // Its size never follows what is typed: so a key lays out the field alone, not the form around it,
  // which cost a frame a key when drawn on the CPU.
  return (
    <input
      ref={ref}
      className={classNames(
        fieldBase,
        "h-10 px-3 [contain-intrinsic-size:11rem_2.5rem] [contain:size_layout]",
        mono && "font-mono tracking-tight",
        className,
      )}
      {...rest}
    />
  );
});

export const Select = forwardRef<HTMLSelectElement, SelectHTMLAttributes<HTMLSelectElement>>(function Select(
  { className, children, ...rest },
  ref,
) {
  return (
    <div className="relative w-full">
      <select ref={ref} className={classNames(fieldBase, "h-10 appearance-none pr-9 pl-3", className)} {...rest}>
        {children}
      </select>
      <ChevronDown
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 right-3 size-4 -translate-y-1/2 text-muted-foreground"
      />
    </div>
  );
});

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement> & { mono?: boolean }>(function Textarea(
  { mono, className, ...rest },
  ref,
) {
  return (
    <textarea
      ref={ref}
      className={classNames(fieldBase, "resize-none px-3 py-2.5", mono && "font-mono text-[13px] leading-relaxed", className)}
      {...rest}
    />
  );
});

/** A label above the field it wraps, with an optional hint below. */
export function Field({
  label,
  hint,
  error,
  children,
  className,
}: {
  label: ReactNode;
  hint?: ReactNode;
  /** Why the value cannot be used; shown in the hint's place. */
  error?: string | null;
  children: ReactNode;
  className?: string;
}) {
  const note = error ? <span className="text-destructive">{error}</span> : hint;
  return (
    <div className={classNames("flex flex-col gap-1.5", className)}>
      <label className="flex flex-col gap-1.5">
        <span className="eyebrow">{label}</span>
        {children}
      </label>
      {note && <span className="text-xs text-muted-foreground">{note}</span>}
    </div>
  );
}
