import { diffLines } from "diff";

export interface DiffRow {
  a: number | null;
  b: number | null;
  kind: "added" | "removed" | "same";
  text: string;
}

export interface LineDiff {
  rows: DiffRow[];
  added: number;
  removed: number;
}

/** Line rows of comparing baseline `a` with `b`: added lines numbered in B, removed in A. */
export function diffRows(a: string, b: string, options: { ignoreWhitespace?: boolean } = {}): LineDiff {
  const rows: DiffRow[] = [];
  let na = 0;
  let nb = 0;
  let added = 0;
  let removed = 0;
  for (const part of diffLines(a, b, { ignoreWhitespace: options.ignoreWhitespace ?? false })) {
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
