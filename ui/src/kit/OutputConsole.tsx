import { useEffect, useRef, type ReactNode } from "react";
import { Terminal } from "lucide-react";
import { Card } from "./Card";
import { classNames } from "./classNames";
import { WindowedList } from "./WindowedList";

const boxClasses = "max-h-[400px] overflow-y-auto rounded-[var(--radius)] bg-surface-container-low p-3 font-mono text-xs select-text";

/** Output drawn as a windowed list of lines (see WindowedList). */
export interface ConsoleLines {
  count: number;
  rowKey: (index: number) => string | number;
  renderRow: (index: number) => ReactNode;
  rowClassName?: string;
}

/**
 * A titled card of program output in a fixed-height box that follows the newest line.
 * Long output comes as `lines`, of which only the rows in view are drawn; `children`
 * follow them (such as a note while nothing has come yet).
 */
export function OutputConsole({
  title,
  follow,
  testId,
  boxClassName,
  tools,
  lines,
  children,
}: {
  title: string;
  /** The box scrolls to its end whenever one of these changes (only the box, never the page). */
  follow?: readonly unknown[];
  testId?: string;
  boxClassName?: string;
  /** Shown at the end of the title row. */
  tools?: ReactNode;
  lines?: ConsoleLines;
  children?: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, follow ?? []);
  return (
    <Card className="p-5">
      <div className="mb-3 flex items-center gap-2 text-sm font-semibold text-on-surface">
        <Terminal aria-hidden="true" className="size-4 text-primary" />
        <h2>{title}</h2>
        {tools && <div className="ml-auto">{tools}</div>}
      </div>
      {lines ? (
        <>
          {lines.count > 0 && (
            <WindowedList
              {...lines}
              estimate={16}
              padding={12}
              follow="end"
              testId={testId}
              className={classNames(boxClasses, boxClassName)}
            />
          )}
          {children}
        </>
      ) : (
        <div ref={box} data-testid={testId} className={classNames(boxClasses, boxClassName)}>
          {children}
        </div>
      )}
    </Card>
  );
}
