import type { ReactNode } from "react";
import { Card } from "./Card";
import { classNames } from "./classNames";

/** The outer columns keep the card's own inset; inner ones are tighter. */
function tableCellClass(index: number, count: number): string {
  return index === 0 || index === count - 1 ? "px-5 py-2" : "px-3 py-2";
}

/** A result card: a summary line over a table that scrolls sideways when narrow. */
export function TableCard({
  summary,
  summaryClassName,
  columns,
  children,
}: {
  summary: ReactNode;
  summaryClassName?: string;
  columns: ReactNode[];
  /** The table's rows. */
  children: ReactNode;
}) {
  return (
    <Card className="overflow-hidden p-0">
      <div className={classNames("px-5 py-4", summaryClassName)}>{summary}</div>
      <div className="overflow-x-auto">
        <table className="w-full text-left text-sm">
          <thead className="eyebrow border-y border-border/60 bg-surface-container-low">
            <tr>
              {columns.map((label, i) => (
                <th key={i} className={tableCellClass(i, columns.length)}>
                  {label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>{children}</tbody>
        </table>
      </div>
    </Card>
  );
}
