// Passphrase sealing of payloads that cross untrusted channels (LAN, relays).
// Wire format, fixed so another machine can open it:
//   Base64( salt[16] | iv[12] | AES-256-GCM ciphertext | tag[16] )
// key = PBKDF2-HMAC-SHA-256(UTF-8 passphrase, salt, 600,000 iterations, 256 bits).
// No header, no version byte, no associated data.

import { EFF_LARGE_WORDLIST } from "./effLargeWordlist";

const encoder = new TextEncoder();

const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

function toBase64(bytes: Uint8Array): string {
  // Chunked: a payload can be megabytes and fromCharCode takes its arguments on the stack.
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  // atob is lenient (white space, missing padding); the format is not.
  if (!BASE64.test(text)) throw new Error("sealed text is not Base64");
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export class PayloadCipher {
  static readonly ALGORITHM = "AES-GCM";
  static readonly PBKDF2_ITERATIONS = 600_000;
  static readonly SALT_LENGTH = 16;
  static readonly IV_LENGTH = 12;
  static readonly TAG_LENGTH = 16;

  /** A fresh, non-exportable AES-256-GCM key; never cached. */
  static async deriveKey(passphrase: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
    const base = await crypto.subtle.importKey("raw", encoder.encode(passphrase), "PBKDF2", false, ["deriveKey"]);
    return crypto.subtle.deriveKey(
      { name: "PBKDF2", hash: "SHA-256", salt, iterations: PayloadCipher.PBKDF2_ITERATIONS },
      base,
      { name: PayloadCipher.ALGORITHM, length: 256 },
      false,
      ["encrypt", "decrypt"],
    );
  }

  static async encrypt(plaintext: string, passphrase: string): Promise<string> {
    const salt = crypto.getRandomValues(new Uint8Array(PayloadCipher.SALT_LENGTH));
    const iv = crypto.getRandomValues(new Uint8Array(PayloadCipher.IV_LENGTH));
    return sealWith(plaintext, passphrase, salt, iv);
  }

  static async decrypt(sealed: string, passphrase: string): Promise<string> {
    const bytes = fromBase64(sealed);
    const head = PayloadCipher.SALT_LENGTH + PayloadCipher.IV_LENGTH;
    if (bytes.length < head + PayloadCipher.TAG_LENGTH) throw new Error("sealed text is too short");
    const salt = bytes.slice(0, PayloadCipher.SALT_LENGTH);
    const iv = bytes.slice(PayloadCipher.SALT_LENGTH, head);
    const key = await PayloadCipher.deriveKey(passphrase, salt);
    const plain = await crypto.subtle.decrypt({ name: PayloadCipher.ALGORITHM, iv, tagLength: 128 }, key, bytes.slice(head));
    return new TextDecoder().decode(plain);
  }
}

/** Sealing with a given salt and IV; only `encrypt` (fresh randoms) and known-answer tests call it. */
export async function sealWith(
  plaintext: string,
  passphrase: string,
  salt: Uint8Array<ArrayBuffer>,
  iv: Uint8Array<ArrayBuffer>,
): Promise<string> {
  const key = await PayloadCipher.deriveKey(passphrase, salt);
  const sealed = await crypto.subtle.encrypt({ name: PayloadCipher.ALGORITHM, iv, tagLength: 128 }, key, encoder.encode(plaintext));
  const out = new Uint8Array(salt.length + iv.length + sealed.byteLength);
  out.set(salt, 0);
  out.set(iv, salt.length);
  out.set(new Uint8Array(sealed), salt.length + iv.length);
  return toBase64(out);
}

/**
 * Beam passcode words: the EFF large list without its four hyphenated words,
 * so a passcode is always four words and three hyphens; 7,772 words, so four
 * distinct words carry 51.7 bits.
 */
export const PASSCODE_WORDS: readonly string[] = Object.freeze(EFF_LARGE_WORDLIST.filter((w) => !w.includes("-")));
export const PASSCODE_WORD_COUNT = 4;

/** Four distinct words, each drawn uniformly (16-bit draws at or above the last whole multiple of the list are rejected). */
export function generatePasscode(): string {
  const limit = Math.floor(0x10000 / PASSCODE_WORDS.length) * PASSCODE_WORDS.length;
  const chosen: string[] = [];
  const one = new Uint16Array(1);
  while (chosen.length < PASSCODE_WORD_COUNT) {
    crypto.getRandomValues(one);
    if (one[0] >= limit) continue;
    const word = PASSCODE_WORDS[one[0] % PASSCODE_WORDS.length];
    if (!chosen.includes(word)) chosen.push(word);
  }
  return chosen.join("-");
}
