import { describe, expect, it } from "vitest";
import { toCsv } from "./csv";

describe("toCsv", () => {
  it.each([
    [["=1+1"], `"'=1+1"`],
    [["+x", "-y", "@z"], `"'+x","'-y","'@z"`],
    [["\tt", "\rr"], `"'\tt","'\rr"`],
    [['say "hi"'], `"say ""hi"""`],
    [[null, undefined, 0], `"","","0"`],
  ])("%j", (cells, line) => {
    expect(toCsv(["h"], [cells])).toBe(`"h"\r\n${line}`);
  });

  it("has no final line end", () => {
    expect(
      toCsv(
        ["a", "b"],
        [
          [1, 2],
          [3, 4],
        ],
      ),
    ).toBe(`"a","b"\r\n"1","2"\r\n"3","4"`);
  });
});
