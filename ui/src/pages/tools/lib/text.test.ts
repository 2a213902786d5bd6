import { describe, expect, it } from "vitest";
import { transform } from "./encode";
import {
  generateHexKey,
  generateMac,
  generatePassphrase,
  generatePassword,
  generateUuidV4,
  passphraseEntropyBits,
  passwordEntropyBits,
  passwordPool,
  passwordStrength,
  uniformIndex,
  wifiQrPayload,
  type RandomBytes,
} from "./generate";
import { md5Hex } from "./md5";
import { PASSPHRASE_WORDS } from "./words";

/** Hands out the given bytes in order (then zeros). */
function scripted(bytes: number[]): RandomBytes {
  let at = 0;
  return (n) => Uint8Array.from({ length: n }, () => bytes[at++] ?? 0);
}

describe("transform", () => {
  it.each([
    ["abc", "base64", "encode", "YWJj"],
    ["é✓", "base64", "encode", "w6ninJM="],
    ["YWJj", "base64", "decode", "abc"],
    ["YWJj=", "base64", "decode", "abc"],
    [" w6nin\nJM ", "base64", "decode", "é✓"],
    ["LT8_", "base64", "decode", "-??"],
    ["a b&c/é", "url", "encode", "a%20b%26c%2F%C3%A9"],
    ["a%20b%26c", "url", "decode", "a b&c"],
    ["abc", "hex", "encode", "616263"],
    ["0x61:62 63", "hex", "decode", "abc"],
    ["0X", "hex", "decode", ""],
    [`<a href="x">'&'`, "html", "encode", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;"],
    ["&#x41;&lt;&unknown;", "html", "decode", "A<&unknown;"],
    ["&#65;&AMP;&nbsp;&apos;&#39;", "html", "decode", "A&\u00a0''"],
  ] as const)("%j %s %s", (input, id, mode, out) => {
    const r = transform(input, id, mode);
    expect(r).toEqual({ output: out });
  });

  it.each([
    ["YWJjZ", "base64", "base64Length"],
    ["YW*j", "base64", "base64Chars"],
    ["__8", "base64", "notUtf8"],
    ["616", "hex", "hexLength"],
    ["zz", "hex", "hexChars"],
    ["ff", "hex", "notUtf8"],
    ["%E0%A4%A", "url", "urlMalformed"],
    ["&#x110000;", "html", "codePoint"],
  ] as const)("decoding %j fails with %s", (input, id, reason) => {
    expect(transform(input, id, "decode")).toEqual({ output: "", error: reason });
  });

  it("empty input gives empty output", () => expect(transform("", "hex", "decode")).toEqual({ output: "" }));
});

it.each([
  ["", "d41d8cd98f00b204e9800998ecf8427e"],
  ["abc", "900150983cd24fb0d6963f7d28e17f72"],
  ["message digest", "f96b697d7cb7938d525a2f31aaf161d0"],
  ["1234567890".repeat(8), "57edf4a22be3c955ac49da2e2107b67a"],
  ["a".repeat(56), "3b0c8ac703f828b04c6c197006d17218"],
])("md5Hex(%j)", (text, digest) => expect(md5Hex(text)).toBe(digest));

describe("uniformIndex", () => {
  it("rejects draws at or above the unbiased limit", () => {
    // n = 3: limit = 2^32 - 1, so 0xffffffff is drawn again
    expect(uniformIndex(3, scripted([255, 255, 255, 255, 0, 0, 0, 5]))).toBe(2);
  });
  it.each([0, -1])("n = %i fails", (n) => expect(() => uniformIndex(n)).toThrow("max must be >= 1"));
  it("n = 1 draws nothing", () =>
    expect(
      uniformIndex(1, () => {
        throw new Error("drew");
      }),
    ).toBe(0));
});

describe("password", () => {
  const opts = { length: 20, upper: false, lower: false, digits: true, symbols: false, noLookAlikes: true };
  it("digits without look-alikes: pool of 8, 60 bits, strong", () => {
    expect(passwordPool(opts)).toBe("23456789");
    const bits = passwordEntropyBits(20, 8);
    expect([bits, passwordStrength(bits)]).toEqual([60, "strong"]);
    expect(generatePassword(opts)).toMatch(/^[2-9]{20}$/);
  });
  it("look-alikes are removed from symbols too", () => {
    expect(passwordPool({ ...opts, digits: false, symbols: true })).toBe("!@#$%^&*-_=+<>?");
  });
  it("no set enabled fails", () => {
    expect(() => generatePassword({ ...opts, digits: false })).toThrow("Enable at least one character set");
  });
  it.each([
    [39, "weak"],
    [40, "fair"],
    [79, "strong"],
    [80, "excellent"],
  ])("%i bits is %s", (bits, s) => expect(passwordStrength(bits)).toBe(s));
  it("a pool of one has no entropy", () => expect(passwordEntropyBits(20, 1)).toBe(0));
});

describe("generators", () => {
  it("408 distinct words of 3 to 8 letters", () => {
    expect(new Set(PASSPHRASE_WORDS).size).toBe(408);
    expect(PASSPHRASE_WORDS.every((w) => /^[a-z]{3,8}$/.test(w))).toBe(true);
    expect(passphraseEntropyBits(4)).toBe(35);
  });
  it("passphrase joins capitalised words", () => {
    expect(generatePassphrase(3, ".", true, scripted([0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2]))).toBe("Able.Acid.Acorn");
    expect(generatePassphrase(2, "", false)).toMatch(/^[a-z]{6,16}$/);
  });
  it.each([
    ["00:11:22", true, /^00:11:22(:[0-9a-f]{2}){3}$/],
    ["00112", false, /^[0-9a-f]{2}(:[0-9a-f]{2}){5}$/],
    ["", false, /^[0-9a-f]{2}(:[0-9a-f]{2}){5}$/],
  ])("MAC with prefix %j", (prefix, fixed, shape) => {
    const r = generateMac(prefix, scripted([0xff, 1, 2, 3, 4, 5]));
    expect(r.fixedOui).toBe(fixed);
    expect(r.mac).toMatch(shape);
    if (!fixed) expect(r.mac.slice(0, 2)).toBe("fe");
  });
  it("hex key and UUID shapes", () => {
    expect(generateHexKey(32)).toMatch(/^[0-9a-f]{64}$/);
    for (let i = 0; i < 50; i++) expect(generateUuidV4()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(generateUuidV4(scripted(Array(16).fill(255)))).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
  });
  it.each([
    ["a;b", "p", "WPA", "WIFI:S:a\\;b;T:WPA;P:p;;"],
    ['x\\y,"z', "", "", 'WIFI:S:x\\\\y\\,\\"z;T:WPA;P:;;'],
    ["open", "", "nopass", "WIFI:S:open;T:nopass;P:;;"],
  ])("wifi %j", (ssid, pw, type, out) => expect(wifiQrPayload(ssid, pw, type)).toBe(out));
});
