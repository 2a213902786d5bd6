import { useCallback, useLayoutEffect, useReducer, useRef, useState, type KeyboardEvent, type ReactNode, type WheelEvent } from "react";
import { measureElement, observeElementRect, useVirtualizer, type Rect, type Virtualizer } from "@tanstack/react-virtual";
import { classNames } from "./classNames";

/** Rows drawn beyond the visible part, so a short scroll shows rows already there. */
const OVERSCAN = 12;
// A box is laid out and painted apart from the page: a drawing of new rows
// lays out and repaints the box alone.
const CONTAINED = { contain: "content" } as const;
/** Assumed height of the box before it is laid out (and in layout-less tests). */
const UNLAID_PX = 800;

// A box not laid out (hidden, or in a test without layout) draws what a box
// of the assumed height would, rather than nothing.
const observeRect = (instance: Virtualizer<HTMLDivElement, Element>, cb: (rect: Rect) => void) =>
  observeElementRect(instance, (rect) => cb(rect.height > 0 ? rect : { ...rect, height: UNLAID_PX }));

/**
 * Where new rows arrive: at the `end` (program output, oldest first) or at the
 * `start` (a log shown newest first).
 */
export type GrowsAt = "end" | "start";

/** How far from its newest edge the box is, in pixels. */
function fromNewest(el: HTMLElement, grows: GrowsAt): number {
  return grows === "end" ? el.scrollHeight - el.clientHeight - el.scrollTop : el.scrollTop;
}

/** Keys that move the view towards older rows. */
const OLDER_KEYS: Record<GrowsAt, readonly string[]> = {
  end: ["ArrowUp", "PageUp", "Home"],
  start: ["ArrowDown", "PageDown", "End"],
};

/**
 * A scrolling list that draws only the rows in view plus a margin, however many
 * it holds (measuring and anchoring come from @tanstack/react-virtual). With
 * `follow`, the box keeps the newest rows in view while the user leaves it
 * there; once the user scrolls away from them, the rows being read stay where
 * they are however many arrive, until the user comes back to the newest edge.
 *
 * A list that grows at its start draws its rows in place while it follows: the
 * rows in view stay the same elements, laid out one after another, and a new
 * arrival changes their text rather than building new rows, measuring them and
 * placing them again. Once the user scrolls away, the heights they had become the
 * list's measurements, so the rows being read do not move.
 */
export function WindowedList({
  count,
  rowKey,
  renderRow,
  estimate,
  gap = 0,
  padding = 0,
  as = "div",
  className,
  rowClassName,
  follow,
  label,
  testId,
  overscan = OVERSCAN,
}: {
  count: number;
  rowKey: (index: number) => string | number;
  renderRow: (index: number) => ReactNode;
  /** Height of a row in pixels until rows are measured. */
  estimate: number;
  /** Space between rows in pixels. */
  gap?: number;
  /** Space above the first row and below the last, in pixels. */
  padding?: number;
  as?: "div" | "ul";
  /** The box's classes: it must scroll (a height limit and overflow-y-auto). */
  className?: string;
  rowClassName?: string;
  /** Which edge new rows arrive at, for the box to keep them in view. */
  follow?: GrowsAt;
  label?: string;
  testId?: string;
  /** Rows drawn beyond the visible part on each side. */
  overscan?: number;
}) {
  const box = useRef<HTMLDivElement | null>(null);
  // Following the newest rows until the user scrolls away; back at them, following again.
  const following = useRef(follow !== undefined);
  // Where the box was left after the last move of ours: a move from there is the user's.
  const leftAt = useRef<number | null>(null);
  const slack = Math.max(2, estimate / 2);
  // The list of rows (the <ul> or its <div>).
  const rowsBox = useRef<HTMLElement | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  // Rows drawn in place beyond what the estimate asks for, when rows are shorter than it.
  const [liveFill, setLiveFill] = useState(0);
  // The last drawing had its rows in place.
  const drewLive = useRef(false);

  if (count === 0) {
    // A list emptied starts over.
    following.current = follow !== undefined;
    leftAt.current = null;
  }

  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => box.current,
    estimateSize: () => estimate,
    getItemKey: rowKey,
    gap,
    // The box's own padding sits above the rows.
    scrollMargin: padding,
    overscan,
    initialRect: { width: 0, height: UNLAID_PX },
    observeElementRect: observeRect,
    // A row not laid out counts at the estimate, not as nothing.
    measureElement: (el, entry, instance) => measureElement(el, entry, instance) || estimate,
    // Rows added or dropped above the row at the top of the view keep it in
    // place, except in a list that grows at its start while it follows that start.
    anchorTo: follow === "start" && following.current ? "start" : "end",
  });

  const userMoved = (el: HTMLElement) => leftAt.current !== null && Math.abs(el.scrollTop - leftAt.current) > 1;

  // The rows drawn in place are handed to the measurements as they stand, at the
  // place they stand, before they are placed by measurement.
  const stopFollowing = () => {
    following.current = false;
    const rowsEl = rowsBox.current;
    if (!drewLive.current || !rowsEl) return;
    drewLive.current = false;
    const adjust = virtualizer.shouldAdjustScrollPositionOnItemSizeChange;
    virtualizer.shouldAdjustScrollPositionOnItemSizeChange = () => false;
    try {
      for (const row of Array.from(rowsEl.children) as HTMLElement[]) {
        const index = Number(row.dataset.index);
        if (index < count) virtualizer.resizeItem(index, row.getBoundingClientRect().height || row.offsetHeight || estimate);
      }
    } finally {
      virtualizer.shouldAdjustScrollPositionOnItemSizeChange = adjust;
    }
    redraw();
  };

  const onScroll = () => {
    const el = box.current;
    if (!el || follow === undefined) return;
    if (fromNewest(el, follow) <= slack) {
      following.current = true;
      leftAt.current = el.scrollTop;
    } else if (userMoved(el) && following.current) {
      stopFollowing();
    }
  };
  // A wheel turned or a key pressed towards older rows leaves the newest ones before the box has moved.
  const leave = () => {
    if (following.current) stopFollowing();
  };
  const onWheel = (e: WheelEvent) => {
    if (follow === "end" ? e.deltaY < 0 : e.deltaY > 0) leave();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (follow && OLDER_KEYS[follow].includes(e.key)) leave();
  };

  // After each drawing: a following box shows its newest rows.
  const newestKey = count > 0 ? rowKey(follow === "start" ? 0 : count - 1) : null;
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || follow === undefined || !following.current) return;
    // A scroll the list has not heard of yet (a scroll bar dragged) is the user's.
    if (userMoved(el) && fromNewest(el, follow) > slack) {
      stopFollowing();
      return;
    }
    if (fromNewest(el, follow) > 0.5) {
      if (follow === "end") virtualizer.scrollToEnd();
      else virtualizer.scrollToOffset(0);
    }
    leftAt.current = el.scrollTop;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [count, newestKey, follow]);

  const ref = useCallback((el: HTMLDivElement | null) => {
    box.current = el;
  }, []);
  const rowsRef = useCallback((el: HTMLElement | null) => {
    rowsBox.current = el;
  }, []);

  const Rows = as;
  const Row = as === "ul" ? "li" : "div";
  // Following the start: the first rows, enough to fill the view and one more, in
  // place (the view does not move while it follows, so no margin is scrolled into).
  const live = follow === "start" && following.current && count > 0;
  const viewPx = virtualizer.scrollRect?.height ?? UNLAID_PX;
  const liveRows = live ? Math.min(count, Math.max(liveFill, Math.ceil(viewPx / (estimate + gap)) + 1)) : 0;
  drewLive.current = live;
  // Rows in place need no positions, so a drawing does not go through every row's
  // measurement; the height beyond them, for the scroll bar, is their estimate.
  const liveHeight = count * (estimate + gap) - gap;

  // Rows in place shorter than the estimate leave the view's foot empty: draw more of them.
  useLayoutEffect(() => {
    const el = box.current;
    const last = rowsBox.current?.lastElementChild as HTMLElement | null | undefined;
    if (!live || !el || !last || liveRows >= count) return;
    const short = el.clientHeight - (last.offsetTop + last.offsetHeight);
    if (short > 0) setLiveFill(liveRows + Math.ceil(short / (estimate + gap)) + 1);
  });

  const rows = live
    ? Array.from({ length: liveRows }, (_, i) => (
        // Keyed by place: a drawing changes what the rows say, not which rows there are.
        <Row
          key={`@${i}`}
          data-index={i}
          data-row={String(rowKey(i))}
          className={rowClassName}
          style={i > 0 && gap > 0 ? { marginTop: gap } : undefined}
        >
          {renderRow(i)}
        </Row>
      ))
    : virtualizer.getVirtualItems().map((item) => (
        <Row
          key={item.key}
          data-index={item.index}
          data-row={String(item.key)}
          ref={virtualizer.measureElement}
          className={rowClassName}
          style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${item.start - padding}px)` }}
        >
          {renderRow(item.index)}
        </Row>
      ));
  return (
    <div
      ref={ref}
      data-testid={testId}
      className={classNames("overflow-y-auto", className)}
      style={{ ...CONTAINED, paddingTop: padding, paddingBottom: padding }}
      onScroll={onScroll}
      onWheel={follow ? onWheel : undefined}
      onKeyDown={follow ? onKeyDown : undefined}
      // A press in the list may begin a selection: the rows are placed by
      // measurement first, so the text selected stays with its message.
      onMouseDown={live ? (e) => e.button === 0 && leave() : undefined}
    >
      <Rows
        ref={rowsRef}
        aria-label={label}
        style={{ position: "relative", height: live ? liveHeight : virtualizer.getTotalSize(), margin: 0, padding: 0 }}
      >
        {rows}
      </Rows>
    </div>
  );
}
