export interface DiffRow {
  type: "add" | "del" | "ctx";
  text: string;
  oldNo?: number;
  newNo?: number;
}

export interface Change {
  value: string;
  added?: boolean;
  removed?: boolean;
}

export function diffRows(changes: Change[]): DiffRow[] {
  const rows: DiffRow[] = [];
  let oldNo = 1;
  let newNo = 1;
  for (const ch of changes) {
    const lines = ch.value.split("\n");
    if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
    for (const text of lines) {
      if (ch.added) rows.push({ type: "add", text, newNo: newNo++ });
      else if (ch.removed) rows.push({ type: "del", text, oldNo: oldNo++ });
      else rows.push({ type: "ctx", text, oldNo: oldNo++, newNo: newNo++ });
    }
  }
  return rows;
}
