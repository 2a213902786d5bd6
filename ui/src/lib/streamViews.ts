import { useEffect } from "react";
import { useShown } from "../kit";

/**
 * Which streams are drawn. A store names each stream it keeps and how many of its rows it
 * keeps; its views say while they show it. A stream no shown view draws still reaches its store,
 * but the window holds its newest rows (no more than the store keeps) and hands them on at a
 * slow pace, before the stream's next other event (its end, say), or at once when a view shows it
 * again: a stream nobody sees costs next to nothing, and a view shown again has the newest rows.
 * A stream whose events update a row (a transfer's start, then its end) names the payload member
 * that tells the row, so the window holds rows, not events.
 * A stream read at a reader's pace (`waitMs`) waits in the window that long at most while shown,
 * so it reaches the page, and is drawn, a few times a second however fast it comes.
 */
interface Stream {
  keep: number;
  row?: string;
  views: number;
  waitMs?: number;
}

const streams = new Map<string, Stream>();

type StreamsMessage = { event: string; keep: number; row?: string; wait?: number };
type StreamsHandler = { postMessage: (m: StreamsMessage) => Promise<unknown> | void };

function tell(event: string, keep: number, wait?: number) {
  const handler = (window as { webkit?: { messageHandlers?: { vxStreams?: StreamsHandler } } }).webkit?.messageHandlers?.vxStreams;
  if (!handler) return; // a browser preview: every event comes at once
  const row = streams.get(event)?.row;
  try {
    const m: StreamsMessage = { event, keep };
    if (row) m.row = row;
    if (wait !== undefined) m.wait = wait;
    void Promise.resolve(handler.postMessage(m)).catch(() => {});
  } catch {
    // the window is going away
  }
}

/** What the window is told while a view shows the stream. */
const tellShown = (event: string, s: Stream) => (s.waitMs === undefined ? tell(event, 0) : tell(event, s.keep, s.waitMs));

function stream(event: string): Stream {
  let s = streams.get(event);
  if (!s) streams.set(event, (s = { keep: 0, views: 0 }));
  return s;
}

/**
 * A store keeps this stream, at most `keep` of its rows; `row` names the payload member of the row
 * an event updates; with `waitMs`, its views read it at a reader's pace: while shown, its events
 * wait in the window that long at most.
 */
export function keptStream(of: { eventName: string }, keep: number, opts: { row?: string; waitMs?: number } = {}): void {
  const s = stream(of.eventName);
  s.keep = keep;
  s.row = opts.row;
  s.waitMs = opts.waitMs;
  if (s.views === 0) tell(of.eventName, keep);
  else tellShown(of.eventName, s);
}

/** While the calling view is mounted and shown, it draws these streams. */
export function useDrawsStreams(...of: Array<{ eventName: string }>): void {
  const shown = useShown();
  const names = of.map((o) => o.eventName).join("\n");
  useEffect(() => {
    if (!shown) return;
    const events = names.split("\n");
    for (const e of events) if (stream(e).views++ === 0 && stream(e).keep > 0) tellShown(e, stream(e));
    return () => {
      for (const e of events) {
        const s = stream(e);
        if (--s.views === 0 && s.keep > 0) tell(e, s.keep);
      }
    };
  }, [shown, names]);
}

/** How many shown views draw the stream (tests). */
export function streamViews(of: { eventName: string }): number {
  return streams.get(of.eventName)?.views ?? 0;
}
