// Local storage that never throws: unreadable storage reads as absent, failed writes are dropped.
export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Null when written; else why not (the value then lasts for this run only). */
export function writeStored(key: string, value: string): unknown {
  try {
    window.localStorage.setItem(key, value);
    return null;
  } catch (e) {
    return e;
  }
}

/** The stored value when it is one of `allowed`, else `fallback`. */
export function readChoice<T extends string>(key: string, allowed: readonly T[], fallback: T): T {
  const v = readStored(key);
  return v !== null && (allowed as readonly string[]).includes(v) ? (v as T) : fallback;
}
