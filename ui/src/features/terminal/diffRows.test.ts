import { describe, expect, it } from "vitest";
import { diffRows, toggleSelection, utcDate } from "./diffRows";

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
  it("keeps empty lines as rows", () => {
    expect(diffRows("a\n\nb", "a\n\nb").rows.map((r) => r.text)).toEqual(["a", "", "b"]);
  });
});

describe("toggleSelection", () => {
  it.each([
    [[], "x", ["x"]],
    [["x"], "x", []],
    [["a", "b"], "c", ["b", "c"]],
  ])("%j + %s", (sel, id, want) => expect(toggleSelection(sel, id)).toEqual(want));
});

it("utcDate", () => expect(utcDate(1714521600)).toBe("2024-05-01"));
