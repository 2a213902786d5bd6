import type { ComponentProps, ReactNode } from "react";
import { Badge } from "./Badge";
import { Button } from "./Button";
import { Card } from "./Card";
import { classNames } from "./classNames";
import { EmptyState } from "./EmptyState";
import { WindowedList } from "./WindowedList";

/**
 * A titled list of log entries that arrive while a service runs, newest first: a
 * count, tools (filters and Clear), an optional note, and an empty state until the
 * first entry. Only the entries in view are drawn, so a flood costs the same however
 * many are kept; the newest stay in view until the user scrolls away to read.
 */
export function LogPane<T extends { id: string | number }>({
  title,
  entries,
  renderEntry,
  entryClassName,
  listClassName,
  tools,
  clearLabel,
  onClear,
  note,
  empty,
  testId,
}: {
  title: string;
  entries: readonly T[];
  renderEntry: (entry: T) => ReactNode;
  entryClassName?: string;
  listClassName?: string;
  /** Shown before Clear, such as filter buttons. */
  tools?: ReactNode;
  clearLabel: string;
  /** Clear is offered while there is something to clear. */
  onClear?: () => void;
  note?: ReactNode;
  empty: ComponentProps<typeof EmptyState>;
  /** The scrolling box's test id. */
  testId?: string;
}) {
  return (
    <Card className="flex flex-col gap-3 p-5">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="font-semibold">{title}</h2>
        <Badge variant="secondary">{entries.length}</Badge>
        <div className="ml-auto flex gap-1" role="group">
          {tools}
          {onClear && (
            <Button size="sm" variant="ghost" onClick={onClear}>
              {clearLabel}
            </Button>
          )}
        </div>
      </div>
      {note}
      {entries.length === 0 ? (
        <EmptyState {...empty} />
      ) : (
        <WindowedList
          as="ul"
          label={title}
          count={entries.length}
          rowKey={(i) => entries[i].id}
          renderRow={(i) => renderEntry(entries[i])}
          estimate={44}
          // Each drawing of a flood brings a view of new rows: the fewer drawn past it, the cheaper.
          overscan={3}
          follow="start"
          gap={4}
          className={listClassName}
          testId={testId}
          rowClassName={classNames("flex rounded-lg bg-surface-container px-3 py-1.5", entryClassName)}
        />
      )}
    </Card>
  );
}
