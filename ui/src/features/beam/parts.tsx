import { ArrowRight, LoaderCircle } from "lucide-react";
import { forwardRef, type ComponentType, type FormEvent, type ReactNode } from "react";
import { Button, Input } from "../../kit";
import { PASSCODE_EXAMPLE, PASSCODE_LABEL } from "./texts";

/** Icon tile, title and description at the head of a view. */
export function ViewIntro({
  icon: Icon,
  title,
  description,
  spin,
}: {
  icon: ComponentType<{ className?: string; "aria-hidden"?: boolean }>;
  title: ReactNode;
  description?: ReactNode;
  spin?: boolean;
}) {
  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <div className="flex size-14 items-center justify-center rounded-2xl bg-surface-container">
        <Icon className={spin ? "size-7 animate-spin text-primary" : "size-7 text-primary"} aria-hidden={true} />
      </div>
      <h3 className="text-base font-semibold text-on-surface">{title}</h3>
      {description && <p className="max-w-[26rem] text-sm text-on-surface-variant">{description}</p>}
    </div>
  );
}

/** A passcode on show: selectable as a whole so one click copies it in one piece. */
export function PasscodeDisplay({ passcode }: { passcode: string }) {
  return (
    <div className="flex flex-col items-center gap-1.5">
      <span className="eyebrow">{PASSCODE_LABEL}</span>
      <code
        data-testid="beam-passcode"
        className="rounded-[var(--radius)] bg-surface-container px-4 py-2 font-mono text-lg font-semibold text-primary select-all"
      >
        {passcode}
      </code>
    </div>
  );
}

/** Passcode field with its arrow button; Enter submits. */
export const PasscodeForm = forwardRef<
  HTMLInputElement,
  {
    value: string;
    onChange: (v: string) => void;
    onSubmit: () => void;
    busy: boolean;
    submitLabel: string;
    centred?: boolean;
  }
>(function PasscodeForm({ value, onChange, onSubmit, busy, submitLabel, centred }, ref) {
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!busy && value.trim() !== "") onSubmit();
  };
  return (
    <form className="flex w-full items-center gap-2" onSubmit={submit}>
      <Input
        ref={ref}
        mono
        aria-label={PASSCODE_LABEL}
        value={value}
        disabled={busy}
        autoComplete="off"
        spellCheck={false}
        placeholder={PASSCODE_EXAMPLE}
        // WebKit can refuse typing into a field whose ancestors are unselectable.
        className={centred ? "text-center select-text" : "select-text"}
        onChange={(e) => onChange(e.target.value)}
      />
      <Button type="submit" size="icon" aria-label={submitLabel} disabled={busy || value.trim() === ""}>
        {busy ? <LoaderCircle className="animate-spin" aria-hidden="true" /> : <ArrowRight aria-hidden="true" />}
      </Button>
    </form>
  );
});
