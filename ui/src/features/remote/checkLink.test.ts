import { describe, expect, it } from "vitest";
import { buildCheckLink, newCheckId, newCheckKey, parseCheckLink } from "./checkLink";

const ID = "0123456789abcdef0123456789abcdef";
const KEY43 = "A".repeat(40) + "-_z";

describe("check links", () => {
  it("fresh ids and keys have the fixed shapes and read back from their link", () => {
    const id = newCheckId();
    const key = newCheckKey();
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    expect(key).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(newCheckKey()).not.toBe(key);
    const link = buildCheckLink({ id, key });
    expect(link).toBe(`xuqa://check?id=${id}&v=1#k=${key}`);
    expect(parseCheckLink(link)).toEqual({ id, key });
  });

  it.each([
    ["upper-case id is read in lower case", `xuqa://check?id=${ID.toUpperCase()}&v=1#k=${KEY43}`, { id: ID, key: KEY43 }],
    ["bare code with white space around it", `  ?id=${ID}#k=${KEY43}\n`, { id: ID, key: KEY43 }],
    ["key of 40", `?id=${ID}#k=${"a".repeat(40)}`, { id: ID, key: "a".repeat(40) }],
    ["key of 64", `?id=${ID}#k=${"a".repeat(64)}`, { id: ID, key: "a".repeat(64) }],
    ["key of 39", `?id=${ID}#k=${"a".repeat(39)}`, null],
    ["key of 65", `?id=${ID}#k=${"a".repeat(65)}`, null],
    ["id of 31", `?id=${ID.slice(1)}#k=${KEY43}`, null],
    ["key in the query, not the fragment", `xuqa://check?id=${ID}&k=${KEY43}`, null],
    ["no query", `xuqa://check#k=${KEY43}`, null],
    ["key with a character outside base64url", `?id=${ID}#k=${"a".repeat(42)}+`, null],
    ["empty text", "   ", null],
  ])("%s", (_name, text, want) => {
    expect(parseCheckLink(text)).toEqual(want);
  });
});
