/**
 * Collects what a stream delivers and hands it on at most once a frame, in
 * arrival order, so a flood of events costs one store update and one drawing
 * per frame. Only the newest `keep` items wait: older ones would be dropped by
 * the list they go to anyway, and a hidden window (no frames) must not gather
 * without bound. With `everyMs`, a flush comes at most that often (on the
 * frame after the time is up): a list laid out whole costs per drawing.
 */
export function frameBatch<T>(flush: (items: T[]) => void, keep: number, everyMs = 0): { push: (item: T) => void; drop: () => void } {
  let pending: T[] = [];
  let scheduled = false;
  let last = -Infinity;
  const frame = () => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
    else setTimeout(run, 16);
  };
  const run = () => {
    const wait = last + everyMs - Date.now();
    if (wait > 0) {
      setTimeout(frame, wait);
      return;
    }
    last = Date.now();
    scheduled = false;
    const items = pending;
    pending = [];
    if (items.length > 0) flush(items);
  };
  return {
    push(item) {
      pending.push(item);
      // Trimmed in bulk, so each push stays cheap.
      if (pending.length >= 2 * keep) pending = pending.slice(-keep);
      if (scheduled) return;
      scheduled = true;
      frame();
    },
    drop() {
      pending = [];
    },
  };
}
