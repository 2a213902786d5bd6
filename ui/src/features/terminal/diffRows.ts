import { diffLines } from "diff";

export interface DiffRow {
  a: number | null;
  b: number | null;
  kind: "added" | "removed" | "same";
  text: string;
}

/** Line rows of comparing baseline `a` with `b`: added lines numbered in B, removed in A. */
export function diffRows(a: string, b: string): { rows: DiffRow[]; added: number; removed: number } {
  const rows: DiffRow[] = [];
  let na = 0;
  let nb = 0;
  let added = 0;
  let removed = 0;
  for (const part of diffLines(a, b)) {
    const lines = part.value.split("\n");
    if (lines[lines.length - 1] === "") lines.pop();
    for (const text of lines) {
      if (part.added) {
        rows.push({ a: null, b: ++nb, kind: "added", text });
        added++;
      } else if (part.removed) {
        rows.push({ a: ++na, b: null, kind: "removed", text });
        removed++;
      } else {
        rows.push({ a: ++na, b: ++nb, kind: "same", text });
      }
    }
  }
  return { rows, added, removed };
}

/** At most two selected: a third keeps the most recently chosen one and adds the new one. */
export function toggleSelection(selected: string[], id: string): string[] {
  if (selected.includes(id)) return selected.filter((s) => s !== id);
  if (selected.length < 2) return [...selected, id];
  return [selected[selected.length - 1], id];
}

/** "2024-05-01" of a Unix time in UTC. */
export function utcDate(seconds: number): string {
  return new Date(seconds * 1000).toISOString().slice(0, 10);
}
