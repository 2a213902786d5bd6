import { describe, expect, it } from "vitest";
import { toggleSelection, utcDate } from "./backups";

describe("toggleSelection", () => {
  it.each([
    [[], "x", ["x"]],
    [["x"], "x", []],
    [["a", "b"], "c", ["b", "c"]],
  ])("%j + %s", (sel, id, want) => expect(toggleSelection(sel, id)).toEqual(want));
});

it("utcDate", () => expect(utcDate(1714521600)).toBe("2024-05-01"));
