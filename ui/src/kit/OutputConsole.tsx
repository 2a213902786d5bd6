import { useEffect, useRef, type ReactNode } from "react";
import { Terminal } from "lucide-react";
import { Card } from "./Card";
import { classNames } from "./classNames";

/** A titled card of program output in a fixed-height box that follows the newest line. */
export function OutputConsole({
  title,
  follow,
  testId,
  boxClassName,
  children,
}: {
  title: string;
  /** The box scrolls to its end whenever one of these changes (only the box, never the page). */
  follow: readonly unknown[];
  testId?: string;
  boxClassName?: string;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, follow);
  return (
    <Card className="p-5">
      <div className="mb-3 flex items-center gap-2 text-sm font-semibold text-on-surface">
        <Terminal aria-hidden="true" className="size-4 text-primary" />
        <h2>{title}</h2>
      </div>
      <div
        ref={box}
        data-testid={testId}
        className={classNames(
          "max-h-[400px] overflow-y-auto rounded-[var(--radius)] bg-surface-container-low p-3 font-mono text-xs select-text",
          boxClassName,
        )}
      >
        {children}
      </div>
    </Card>
  );
}
