// Seals a text under a passphrase: Base64(salt16 | iv12 | AES-256-GCM ciphertext+tag),
// key from PBKDF2-HMAC-SHA-256 with 50,000 iterations.
function toBase64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const raw = atob(text);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

export class PayloadCipher {
  static readonly ALGORITHM = "AES-GCM";
  static readonly PBKDF2_ITERATIONS = 50_000;
  static readonly SALT_LENGTH = 16;
  static readonly IV_LENGTH = 12;

  static async deriveKey(passphrase: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
    const base = await crypto.subtle.importKey("raw", new TextEncoder().encode(passphrase), "PBKDF2", false, [
      "deriveKey",
    ]);
    return crypto.subtle.deriveKey(
      { name: "PBKDF2", salt, iterations: PayloadCipher.PBKDF2_ITERATIONS, hash: "SHA-256" },
      base,
      { name: PayloadCipher.ALGORITHM, length: 256 },
      false,
      ["encrypt", "decrypt"],
    );
  }

  static async encrypt(plaintext: string, passphrase: string): Promise<string> {
    const salt = crypto.getRandomValues(new Uint8Array(PayloadCipher.SALT_LENGTH));
    const iv = crypto.getRandomValues(new Uint8Array(PayloadCipher.IV_LENGTH));
    const key = await PayloadCipher.deriveKey(passphrase, salt);
    const sealed = new Uint8Array(
      await crypto.subtle.encrypt({ name: PayloadCipher.ALGORITHM, iv }, key, new TextEncoder().encode(plaintext)),
    );
    const out = new Uint8Array(salt.length + iv.length + sealed.length);
    out.set(salt, 0);
    out.set(iv, salt.length);
    out.set(sealed, salt.length + iv.length);
    return toBase64(out);
  }

  static async decrypt(sealed: string, passphrase: string): Promise<string> {
    const bytes = fromBase64(sealed);
    const head = PayloadCipher.SALT_LENGTH + PayloadCipher.IV_LENGTH;
    if (bytes.length < head + 16) throw new Error("sealed text is too short");
    const key = await PayloadCipher.deriveKey(passphrase, bytes.subarray(0, PayloadCipher.SALT_LENGTH));
    const plain = await crypto.subtle.decrypt(
      { name: PayloadCipher.ALGORITHM, iv: bytes.subarray(PayloadCipher.SALT_LENGTH, head) },
      key,
      bytes.subarray(head),
    );
    return new TextDecoder("utf-8", { fatal: true }).decode(plain);
  }
}
