import { describe, expect, it } from "vitest";
import { diffRows } from "./diffRows";

describe("diffRows", () => {
  it("one changed line counts +1 and -1 with numbers on each side", () => {
    const got = diffRows("hostname a\nvlan 10\nend\n", "hostname b\nvlan 10\nend\n");
    expect(got.added).toBe(1);
    expect(got.removed).toBe(1);
    expect(got.rows).toEqual([
      { a: 1, b: null, kind: "removed", text: "hostname a" },
      { a: null, b: 1, kind: "added", text: "hostname b" },
      { a: 2, b: 2, kind: "same", text: "vlan 10" },
      { a: 3, b: 3, kind: "same", text: "end" },
    ]);
  });
  it("numbers both sides past a removed and an added line", () => {
    expect(diffRows("a\nb\nc\n", "a\nc\nd\n").rows).toEqual([
      { a: 1, b: 1, kind: "same", text: "a" },
      { a: 2, b: null, kind: "removed", text: "b" },
      { a: 3, b: 2, kind: "same", text: "c" },
      { a: null, b: 3, kind: "added", text: "d" },
    ]);
  });
  it("keeps empty lines as rows", () => {
    expect(diffRows("a\n\nb", "a\n\nb").rows.map((r) => r.text)).toEqual(["a", "", "b"]);
  });
  it("ignoring white space a line differing in spaces is unchanged", () => {
    const a = " interface eth0\nmtu 1500\n";
    const b = "interface eth0  \nmtu 1500\n";
    expect(diffRows(a, b, { ignoreWhitespace: true })).toMatchObject({ added: 0, removed: 0 });
    expect(diffRows(a, b)).toMatchObject({ added: 1, removed: 1 });
  });
});
