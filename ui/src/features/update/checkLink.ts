// Reads a remote-check link ("xuqa://check?id=<id>&v=1#k=<key>") or a pasted
// code of the same form; anything else is not a check link.
export interface CheckSession {
  id: string;
  key: string;
}

export function readCheckLink(text: string): CheckSession | null {
  const t = text.trim();
  if (!t) return null;
  const hash = t.indexOf("#");
  const head = hash < 0 ? t : t.slice(0, hash);
  const fragment = hash < 0 ? "" : t.slice(hash + 1);
  const q = head.indexOf("?");
  if (q < 0) return null;
  const id = (new URLSearchParams(head.slice(q + 1)).get("id") ?? "").toLowerCase();
  const key = new URLSearchParams(fragment).get("k") ?? "";
  if (!/^[0-9a-f]{32}$/.test(id) || !/^[A-Za-z0-9_-]{40,64}$/.test(key)) return null;
  return { id, key };
}

// The last check link the system handed over, until the remote-check worker takes it.
let pending: CheckSession | null = null;
const waiting = new Set<(s: CheckSession) => void>();

export function handOverCheckLink(session: CheckSession): void {
  pending = session;
  waiting.forEach((f) => f(session));
}

/** The worker side subscribes here; a link that arrived before it did is delivered at once. */
export function onCheckLink(f: (s: CheckSession) => void): () => void {
  waiting.add(f);
  if (pending) f(pending);
  return () => waiting.delete(f);
}
