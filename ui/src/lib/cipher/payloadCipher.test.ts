import { createDecipheriv, pbkdf2Sync } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PASSCODE_WORDS, PayloadCipher, generatePasscode, sealWith } from "./payloadCipher";

// Every sealing runs a 600,000-round key derivation; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });

const range = (from: number, n: number) => Uint8Array.from({ length: n }, (_, i) => from + i);

// Made with Python's `cryptography` (PBKDF2HMAC-SHA256 + AESGCM), not with this code.
const KNOWN = [
  {
    plain: '{"type":"diagnostics","data":{"hops":[]}}',
    pass: "cosmic-router-secure-packet",
    salt: range(0, 16),
    iv: range(0xa0, 12),
    sealed: "AAECAwQFBgcICQoLDA0OD6ChoqOkpaanqKmqq9dG2hZ0sx3E0LnW7BN5avshUud+rFzhaMR31ebfycm8qZZ8cXp0Ojp+KPYxbt2ewNf/NKlc/ktdrw==",
  },
  {
    plain: "",
    pass: "cosmic-router-secure-packet",
    salt: range(0, 16),
    iv: range(0xa0, 12),
    sealed: "AAECAwQFBgcICQoLDA0OD6ChoqOkpaanqKmqqy1NdTI4Yg+EYqgIOD+einU=",
  },
  {
    plain: "Grüße 你好 🚀",
    pass: "ключ пароль",
    salt: new Uint8Array(16).fill(0xff),
    iv: new Uint8Array(12).fill(0x11),
    sealed: "/////////////////////xEREREREREREREREVGhkWIsgkAkpCUkQPxliktky3ULz7WRTdBm2oUt196yLTJv",
  },
];

/** An opener written against node's own crypto API, to check the format from outside. */
function openWithNode(sealed: string, pass: string): string {
  const bytes = Buffer.from(sealed, "base64");
  const key = pbkdf2Sync(Buffer.from(pass, "utf8"), bytes.subarray(0, 16), 600_000, 32, "sha256");
  const d = createDecipheriv("aes-256-gcm", key, bytes.subarray(16, 28));
  d.setAuthTag(bytes.subarray(bytes.length - 16));
  return Buffer.concat([d.update(bytes.subarray(28, bytes.length - 16)), d.final()]).toString("utf8");
}

function flipByte(sealed: string, index: number): string {
  const bytes = Buffer.from(sealed, "base64");
  bytes[index < 0 ? bytes.length + index : index] ^= 0x01;
  return bytes.toString("base64");
}

describe("PayloadCipher", () => {
  it("keeps the fixed parameters", () => {
    expect([PayloadCipher.ALGORITHM, PayloadCipher.PBKDF2_ITERATIONS, PayloadCipher.SALT_LENGTH, PayloadCipher.IV_LENGTH]).toEqual([
      "AES-GCM",
      600_000,
      16,
      12,
    ]);
  });

  it.each(KNOWN)("seals and opens the known answer for %j", async ({ plain, pass, salt, iv, sealed }) => {
    expect(await sealWith(plain, pass, salt, iv)).toBe(sealed);
    expect(await PayloadCipher.decrypt(sealed, pass)).toBe(plain);
  });

  it.each(["", "plain ascii", "Grüße, ça va? 你好世界 🚀👩‍💻", "x".repeat(100_000)])(
    "round-trips %#, and an independent opener reads it",
    async (plain) => {
      const sealed = await PayloadCipher.encrypt(plain, "laser-vlan-nexus-orbit");
      const n = new TextEncoder().encode(plain).length;
      expect(sealed).toHaveLength(4 * Math.ceil((44 + n) / 3));
      expect(await PayloadCipher.decrypt(sealed, "laser-vlan-nexus-orbit")).toBe(plain);
      expect(openWithNode(sealed, "laser-vlan-nexus-orbit")).toBe(plain);
    },
  );

  it("draws a fresh salt and IV for every sealing", async () => {
    const a = await PayloadCipher.encrypt("same text", "pass");
    const b = await PayloadCipher.encrypt("same text", "pass");
    expect(a).not.toBe(b);
    const head = (s: string) => Buffer.from(s, "base64").subarray(0, 28).toString("hex");
    expect(head(a)).not.toBe(head(b));
    expect(await PayloadCipher.decrypt(a, "pass")).toBe("same text");
    expect(await PayloadCipher.decrypt(b, "pass")).toBe("same text");
  });

  const good = KNOWN[0];
  it.each([
    ["another letter case", good.sealed, good.pass.toUpperCase()],
    ["an added space", good.sealed, ` ${good.pass}`],
    ["a changed salt byte", flipByte(good.sealed, 0), good.pass],
    ["a changed IV byte", flipByte(good.sealed, 16), good.pass],
    ["a changed ciphertext byte", flipByte(good.sealed, 28), good.pass],
    ["a changed tag byte", flipByte(good.sealed, -1), good.pass],
    ["43 bytes", Buffer.alloc(43).toString("base64"), good.pass],
    ["the empty text", "", good.pass],
    ["text that is not Base64", "this is not base64!", good.pass],
    ["Base64 without its padding", good.sealed.replace(/=+$/, ""), good.pass],
    ["URL-safe Base64", good.sealed.replaceAll("/", "_").replaceAll("+", "-"), good.pass],
  ])("refuses to open with %s", async (_, sealed, pass) => {
    await expect(PayloadCipher.decrypt(sealed, pass)).rejects.toBeDefined();
  });

  it("the empty sealed plaintext is 60 characters", async () => {
    expect(await PayloadCipher.encrypt("", "p")).toHaveLength(60);
  });
});

describe("generatePasscode", () => {
  afterEach(() => vi.restoreAllMocks());

  it("draws from the EFF large list, leaving out its hyphenated words", () => {
    expect(PASSCODE_WORDS).toHaveLength(7772);
    expect(new Set(PASSCODE_WORDS).size).toBe(7772);
    expect(PASSCODE_WORDS.every((w) => /^[a-z]+$/.test(w))).toBe(true);
    expect([PASSCODE_WORDS[0], PASSCODE_WORDS[7771]]).toEqual(["abacus", "zoom"]);
    // Four distinct words: well over 40 bits against an offline search.
    expect(Math.log2(7772 * 7771 * 7770 * 7769)).toBeGreaterThan(51);
  });

  it("skips biased draws and repeated words, in the order drawn", () => {
    // 62176 = 8 x 7772 is the first biased value; 7772 maps to index 0 again.
    // 62175 is zoom again.
    const draws = [62176, 65535, 0, 7772, 7771, 62175, 5, 6];
    vi.spyOn(crypto, "getRandomValues").mockImplementation(<T extends ArrayBufferView | null>(a: T): T => {
      (a as unknown as Uint16Array)[0] = draws.shift()!;
      return a;
    });
    expect(generatePasscode()).toBe(`abacus-zoom-${PASSCODE_WORDS[5]}-${PASSCODE_WORDS[6]}`);
    expect(draws).toEqual([]);
  });

  it("gives four distinct lower-case words of the list joined by three hyphens", () => {
    const listed = new Set(PASSCODE_WORDS);
    for (let i = 0; i < 200; i++) {
      const parts = generatePasscode().split("-");
      expect(parts).toHaveLength(4);
      expect(new Set(parts).size).toBe(4);
      for (const w of parts) expect(listed.has(w)).toBe(true);
    }
  });
});
