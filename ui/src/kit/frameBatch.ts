/**
 * Collects what a stream delivers and hands it on at most once a frame, in
 * arrival order, so a flood of events costs one store update and one drawing
 * per frame. Only the newest `keep` items wait: older ones would be dropped by
 * the list they go to anyway, and a hidden window (no frames) must not gather
 * without bound.
 */
export function frameBatch<T>(flush: (items: T[]) => void, keep: number): { push: (item: T) => void; drop: () => void } {
  let pending: T[] = [];
  let scheduled = false;
  const run = () => {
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
      if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
      else setTimeout(run, 16);
    },
    drop() {
      pending = [];
    },
  };
}
