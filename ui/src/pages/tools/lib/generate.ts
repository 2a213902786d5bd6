import { PASSPHRASE_WORDS } from "./words";

// Every random value comes from the web view's cryptographic source.
export type RandomBytes = (n: number) => Uint8Array;
export const cryptoBytes: RandomBytes = (n) => crypto.getRandomValues(new Uint8Array(n));

/** A uniform index below n, by rejection so no value is favoured. */
export function uniformIndex(n: number, random: RandomBytes = cryptoBytes): number {
  if (n < 1) throw new Error("max must be >= 1");
  if (n === 1) return 0;
  const limit = 2 ** 32 - (2 ** 32 % n);
  for (;;) {
    const b = random(4);
    const v = ((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]) >>> 0;
    if (v < limit) return v % n;
  }
}

export const CHARSETS = {
  upper: "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  lower: "abcdefghijklmnopqrstuvwxyz",
  digits: "0123456789",
  symbols: "!@#$%^&*()-_=+[]{};:,.<>?",
} as const;

const LOOK_ALIKES = new Set("O0oIl1|`'\"{}[]()/\\.,;:");

export interface PasswordOptions {
  length: number;
  upper: boolean;
  lower: boolean;
  digits: boolean;
  symbols: boolean;
  noLookAlikes: boolean;
}

export function passwordPool(o: PasswordOptions): string {
  let pool = "";
  for (const k of ["upper", "lower", "digits", "symbols"] as const) if (o[k]) pool += CHARSETS[k];
  return o.noLookAlikes ? [...pool].filter((c) => !LOOK_ALIKES.has(c)).join("") : pool;
}

export function generatePassword(o: PasswordOptions, random: RandomBytes = cryptoBytes): string {
  const pool = passwordPool(o);
  if (!pool) throw new Error("Enable at least one character set");
  const length = Math.max(1, Math.trunc(o.length));
  let out = "";
  for (let i = 0; i < length; i++) out += pool[uniformIndex(pool.length, random)];
  return out;
}

export function passwordEntropyBits(length: number, poolSize: number): number {
  if (poolSize <= 1 || length <= 0) return 0;
  return Math.round(length * Math.log2(poolSize));
}

export type Strength = "weak" | "fair" | "strong" | "excellent";

export function passwordStrength(bits: number): Strength {
  if (bits < 40) return "weak";
  if (bits < 60) return "fair";
  if (bits < 80) return "strong";
  return "excellent";
}

export function generatePassphrase(words: number, separator: string, capitalize: boolean, random: RandomBytes = cryptoBytes): string {
  const n = Math.max(1, Math.trunc(words));
  return Array.from({ length: n }, () => {
    const w = PASSPHRASE_WORDS[uniformIndex(PASSPHRASE_WORDS.length, random)];
    return capitalize ? w[0].toUpperCase() + w.slice(1) : w;
  }).join(separator);
}

export function passphraseEntropyBits(words: number): number {
  return Math.round(Math.max(1, Math.trunc(words)) * Math.log2(PASSPHRASE_WORDS.length));
}

const hex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0"));

export function generateMac(prefix: string, random: RandomBytes = cryptoBytes): { mac: string; fixedOui: boolean } {
  const bytes = random(6);
  const oui = prefix.replace(/[^0-9a-fA-F]/g, "");
  const fixedOui = oui.length === 6;
  if (fixedOui) for (let i = 0; i < 3; i++) bytes[i] = parseInt(oui.slice(i * 2, i * 2 + 2), 16);
  else bytes[0] = (bytes[0] | 0x02) & 0xfe;
  return { mac: hex(bytes).join(":"), fixedOui };
}

export function generateHexKey(size: number, random: RandomBytes = cryptoBytes): string {
  return hex(random(size)).join("");
}

export function generateUuidV4(random: RandomBytes = cryptoBytes): string {
  const b = random(16);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = hex(b).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export type WifiSecurity = "WPA" | "WEP" | "nopass";

export function wifiQrPayload(ssid: string, password: string, type: string): string {
  const esc = (s: string) => s.replace(/[\\;,"]/g, (c) => `\\${c}`);
  return `WIFI:S:${esc(ssid)};T:${type || "WPA"};P:${esc(password)};;`;
}
