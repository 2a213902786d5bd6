// Text conversions of the Encode / Hash tab. Decoders are strict about UTF-8 so a
// wrong input shows an error rather than replacement characters.

export type EncodingId = "base64" | "url" | "hex" | "html";

/** Why a decode failed; the page words each reason as a sentence in the user's language. */
export type DecodeError = "base64Length" | "base64Chars" | "notUtf8" | "hexLength" | "hexChars" | "urlMalformed" | "codePoint" | "failed";

class DecodeFailure extends Error {
  constructor(readonly reason: DecodeError) {
    super(reason);
  }
}

const fail = (reason: DecodeError): never => {
  throw new DecodeFailure(reason);
};

function strictUtf8(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return fail("notUtf8");
  }
}

function base64Encode(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let bin = "";
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin);
}

function base64Decode(text: string): string {
  let s = text.trim().replace(/-/g, "+").replace(/_/g, "/").replace(/\s+/g, "");
  // padding is recounted, so a copy with one "=" too many or too few still decodes
  s = s.replace(/=+$/, "");
  if (s.length % 4 === 1) fail("base64Length");
  if (!/^[A-Za-z0-9+/]*$/.test(s)) fail("base64Chars");
  while (s.length % 4) s += "=";
  const bin = atob(s);
  return strictUtf8(Uint8Array.from(bin, (c) => c.charCodeAt(0)));
}

function hexEncode(text: string): string {
  return Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, "0")).join("");
}

function hexDecode(text: string): string {
  const s = text.trim().replace(/^0x/i, "").replace(/[\s:]/g, "");
  if (!s) return "";
  if (s.length % 2) fail("hexLength");
  if (!/^[0-9a-fA-F]+$/.test(s)) fail("hexChars");
  return strictUtf8(Uint8Array.from(s.match(/../g)!, (p) => parseInt(p, 16)));
}

const HTML_ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
const HTML_NAMES: Record<string, string> = {
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  "#39": "'",
  nbsp: "\u00a0",
};

function codePoint(n: number): string {
  return n <= 0x10ffff ? String.fromCodePoint(n) : fail("codePoint");
}

function urlDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return fail("urlMalformed");
  }
}

function htmlDecode(text: string): string {
  return text.replace(/&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z0-9#]+);/g, (whole, body: string) => {
    const named = HTML_NAMES[body.toLowerCase()];
    if (named !== undefined) return named;
    if (/^#[0-9]+$/.test(body)) return codePoint(Number(body.slice(1)));
    if (/^#[xX][0-9a-fA-F]+$/.test(body)) return codePoint(parseInt(body.slice(2), 16));
    return whole;
  });
}

export const ENCODINGS: Array<{
  id: EncodingId;
  label: string;
  encode: (s: string) => string;
  decode: (s: string) => string;
}> = [
  { id: "base64", label: "Base64", encode: base64Encode, decode: base64Decode },
  { id: "url", label: "URL", encode: encodeURIComponent, decode: urlDecode },
  { id: "hex", label: "Hex", encode: hexEncode, decode: hexDecode },
  {
    id: "html",
    label: "HTML entities",
    encode: (s) => s.replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]),
    decode: htmlDecode,
  },
];

/** The output of one conversion, or why it failed. */
export function transform(input: string, id: EncodingId, mode: "encode" | "decode"): { output: string; error?: DecodeError } {
  if (!input) return { output: "" };
  const enc = ENCODINGS.find((e) => e.id === id)!;
  try {
    return { output: mode === "encode" ? enc.encode(input) : enc.decode(input) };
  } catch (e) {
    return { output: "", error: e instanceof DecodeFailure ? e.reason : "failed" };
  }
}
