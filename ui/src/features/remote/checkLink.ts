export interface CheckSession {
  id: string;
  key: string;
}

const ID_RE = /^[0-9a-f]{32}$/;
const KEY_RE = /^[A-Za-z0-9_-]{40,64}$/;

function randomBytes(n: number): Uint8Array {
  return crypto.getRandomValues(new Uint8Array(n));
}

export function newCheckId(): string {
  return Array.from(randomBytes(16), (b) => b.toString(16).padStart(2, "0")).join("");
}

export function newCheckKey(): string {
  let s = "";
  for (const b of randomBytes(32)) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function buildCheckLink(session: CheckSession): string {
  return `xuqa://check?id=${session.id}&v=1#k=${session.key}`;
}

/** Reads a check link or a pasted code; scheme, host and version are not looked at. */
export function parseCheckLink(text: string): CheckSession | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const hash = trimmed.indexOf("#");
  const head = hash < 0 ? trimmed : trimmed.slice(0, hash);
  const fragment = hash < 0 ? "" : trimmed.slice(hash + 1);
  const q = head.indexOf("?");
  if (q < 0) return null;
  let id: string;
  let key: string;
  try {
    id = (new URLSearchParams(head.slice(q + 1)).get("id") ?? "").toLowerCase();
    key = new URLSearchParams(fragment).get("k") ?? "";
  } catch {
    return null;
  }
  if (!ID_RE.test(id) || !KEY_RE.test(key)) return null;
  return { id, key };
}
