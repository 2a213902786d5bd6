import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type WheelEvent } from "react";
import { classNames } from "./classNames";

/** A row's place within the box's scrolled content. */
const contentTop = (box: HTMLElement, row: HTMLElement) =>
  row.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
const rowElement = (box: HTMLElement, key: string) => (Array.from(box.children) as HTMLElement[]).find((row) => row.dataset.row === key);

/** Height drawn above and below the visible part, so a short scroll shows rows already there. */
const MARGIN_PX = 600;
/** Assumed height of the box before it is laid out (and in layout-less tests). */
const UNLAID_PX = 800;

/**
 * A scrolling list that draws only the rows in view plus a margin, however many
 * it holds: a new row costs the same with 10 rows as with 5,000. Rows may differ
 * in height; the space of the rows not drawn is reckoned from the average of
 * those measured. With `followEnd` the box shows each new last row while it is
 * at its end; scrolled away, it keeps the rows in view where they are.
 */
export function WindowedList({
  count,
  rowKey,
  renderRow,
  estimate,
  gap = 0,
  padding = 0,
  as: Box = "div",
  className,
  rowClassName,
  followEnd = false,
  label,
  testId,
}: {
  count: number;
  rowKey: (index: number) => string | number;
  renderRow: (index: number) => ReactNode;
  /** Height of a row in pixels until rows are measured. */
  estimate: number;
  /** Space between rows in pixels. */
  gap?: number;
  /** The box's own padding above and below its rows, in pixels. */
  padding?: number;
  as?: "div" | "ul";
  /** The box's classes: it must scroll (a height limit and overflow-y-auto). */
  className?: string;
  rowClassName?: string;
  followEnd?: boolean;
  label?: string;
  testId?: string;
}) {
  const box = useRef<HTMLElement | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(0);
  // Measured heights by row key, and their sum; the average places what is not drawn.
  const measured = useRef(new Map<string | number, number>());
  const sum = useRef(0);
  const [average, setAverage] = useState(estimate + gap);
  const frame = useRef<number | null>(null);

  const observer = useRef<ResizeObserver | null>(null);
  const ref = useCallback((el: HTMLElement | null) => {
    observer.current?.disconnect();
    box.current = el;
    if (!el) return;
    setViewport(el.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    observer.current = new ResizeObserver(() => setViewport(el.clientHeight));
    observer.current.observe(el);
  }, []);
  useEffect(
    () => () => {
      observer.current?.disconnect();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  // Following the end: a new last row is shown while the box is at its end;
  // once the user scrolls away it stays where they put it until they come back.
  const following = useRef(followEnd);
  // Where the box was left by the last scroll to the end: anything above it is the user's doing.
  const endTop = useRef(0);
  if (count === 0) {
    // A list emptied starts over.
    following.current = followEnd;
    endTop.current = 0;
  }

  // The row at the top of the view keeps its place on screen while rows are
  // added, dropped or measured around it, so what the user reads does not move.
  const anchor = useRef<{ key: string; top: number } | null>(null);
  const recordAnchor = (el: HTMLElement) => {
    anchor.current = null;
    for (const row of Array.from(el.children) as HTMLElement[]) {
      const key = row.dataset.row;
      if (key === undefined) continue;
      const top = contentTop(el, row);
      if (top + row.offsetHeight > el.scrollTop) {
        anchor.current = { key, top };
        return;
      }
    }
  };

  const atEnd = (el: HTMLElement) => el.scrollTop + el.clientHeight >= el.scrollHeight - Math.max(2, average / 2);
  // Decided at once, not in the next frame: a row arriving in between must not pull the view back.
  const noteScroll = (el: HTMLElement) => {
    if (atEnd(el)) {
      following.current = followEnd;
      endTop.current = el.scrollTop;
    } else if (el.scrollTop < endTop.current - 1) {
      following.current = false;
    }
  };

  // Scrolling redraws the window at most once a frame.
  const onScroll = () => {
    const el = box.current;
    if (el) noteScroll(el);
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const el = box.current;
      if (!el || following.current) return;
      recordAnchor(el);
      setScrollTop(el.scrollTop);
    });
  };
  // A wheel turned or a key pressed towards the start leaves the end before the box has moved.
  const leaveEnd = () => {
    const el = box.current;
    if (!el || !following.current || el.scrollTop <= 0) return;
    following.current = false;
    recordAnchor(el);
    setScrollTop(el.scrollTop);
  };
  const onWheel = (e: WheelEvent) => {
    if (e.deltaY < 0) leaveEnd();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "ArrowUp" || e.key === "PageUp" || e.key === "Home") leaveEnd();
  };

  const view = viewport > 0 ? viewport : UNLAID_PX;
  const reach = following.current ? Math.ceil((view + MARGIN_PX) / average) : 0;
  const first = following.current
    ? Math.max(0, count - reach)
    : Math.max(0, Math.min(count, Math.floor((scrollTop - MARGIN_PX) / average)));
  const last = following.current ? count : Math.max(first, Math.min(count, Math.ceil((scrollTop + view + MARGIN_PX) / average)));

  // Measures the rows drawn for the first time; a changed average redraws once.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const seen = measured.current;
    for (const row of Array.from(el.children) as HTMLElement[]) {
      const key = row.dataset.row;
      if (key === undefined || seen.has(key)) continue;
      const h = row.offsetHeight + gap;
      if (h <= gap) continue;
      seen.set(key, h);
      sum.current += h;
    }
    // Forget rows long gone, so the map stays as small as the list.
    if (seen.size > 2 * Math.max(count, 100)) {
      seen.clear();
      sum.current = 0;
    }
    if (seen.size > 0) {
      const next = sum.current / seen.size;
      if (Math.abs(next - average) > 0.5) setAverage(next);
    }
  });

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (following.current && el.scrollTop < endTop.current - 1 && !atEnd(el)) following.current = false;
    if (following.current) {
      if (el.scrollTop + el.clientHeight < el.scrollHeight) el.scrollTop = el.scrollHeight;
      endTop.current = el.scrollTop;
    } else if (anchor.current) {
      const row = rowElement(el, anchor.current.key);
      const shift = row ? contentTop(el, row) - anchor.current.top : 0;
      if (Math.abs(shift) >= 1) el.scrollTop += shift;
    }
    recordAnchor(el);
  });

  const Row = Box === "ul" ? "li" : "div";
  // The rows not drawn are held by spacers, not by the box's padding: a box sized
  // border-box cannot be smaller than its padding, so max-height would not hold it.
  const spacer = (rowsHidden: number, key: string) =>
    rowsHidden > 0 && <Row key={key} aria-hidden="true" style={{ height: Math.max(0, rowsHidden * average - gap), flexShrink: 0 }} />;
  const rows: ReactNode[] = [spacer(first, "above")];
  for (let i = first; i < last; i++) {
    const key = rowKey(i);
    rows.push(
      <Row key={key} data-row={String(key)} className={rowClassName}>
        {renderRow(i)}
      </Row>,
    );
  }
  rows.push(spacer(count - last, "below"));
  return (
    <Box
      ref={ref as never}
      aria-label={label}
      data-testid={testId}
      className={classNames("overflow-y-auto", className)}
      style={{
        paddingTop: padding,
        paddingBottom: padding,
        display: "flex",
        flexDirection: "column",
        rowGap: gap,
      }}
      onScroll={onScroll}
      onWheel={followEnd ? onWheel : undefined}
      onKeyDown={followEnd ? onKeyDown : undefined}
    >
      {rows}
    </Box>
  );
}
