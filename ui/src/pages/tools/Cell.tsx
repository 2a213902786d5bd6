import type { ReactNode } from "react";
import { CopyButton, classNames } from "../../kit";

/** A labelled value, copyable when `copy` is given. */
export function Cell({ label, children, copy, className }: { label: ReactNode; children: ReactNode; copy?: string; className?: string }) {
  return (
    <div className={classNames("flex flex-col gap-1", className)}>
      <span className="eyebrow">{label}</span>
      <div className="flex items-center gap-1">
        <span className="font-mono text-sm break-words text-on-surface">{children}</span>
        {copy !== undefined && copy !== "" && <CopyButton value={copy} />}
      </div>
    </div>
  );
}

export function CardTitle({ children, hint }: { children: ReactNode; hint?: ReactNode }) {
  return (
    <div className="mb-4">
      <h2 className="text-sm font-semibold text-text-heading">{children}</h2>
      {hint && <p className="text-xs text-on-surface-variant">{hint}</p>}
    </div>
  );
}
