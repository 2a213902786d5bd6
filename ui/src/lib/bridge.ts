export class NotInDesktopShellError extends Error {
  constructor(cmd: string) {
    super(`Command "${cmd}" requires the desktop app (not available in browser preview).`);
    this.name = "NotInDesktopShellError";
  }
}

export interface EventRecord<T = unknown> {
  event: string;
  payload: T;
}

export function isDesktopShell(): boolean {
  return typeof window.__VEXTORIN__ !== "undefined";
}

/** Hands a call to the shell unchecked; rejects when there is no shell. */
export function callCommand<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__VEXTORIN__;
  if (!bridge) return Promise.reject(new NotInDesktopShellError(cmd));
  try {
    return bridge.invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// The page's own listener table: an unlisten takes effect at once even if the shell
// still has an event in flight for that handler.
const listeners = new Map<number, (e: EventRecord) => void>();
let nextListener = 1;

export function listenEvent<T = unknown>(event: string, handler: (e: EventRecord<T>) => void): Promise<() => void> {
  const bridge = window.__VEXTORIN__;
  if (!bridge) return Promise.reject(new NotInDesktopShellError(`listen ${event}`));
  const id = nextListener++;
  listeners.set(id, handler as (e: EventRecord) => void);
  let forget: (() => void) | null = null;
  try {
    forget = bridge.listen(event, (payload) => {
      listeners.get(id)?.({ event, payload: payload === undefined ? null : payload });
    });
  } catch (e) {
    listeners.delete(id);
    return Promise.reject(e);
  }
  let done = false;
  return Promise.resolve(() => {
    if (done) return;
    done = true;
    listeners.delete(id);
    forget?.();
  });
}

// The text layer installs how an error text reads in the chosen language; until then (and in
// tests of lib/ alone) texts are shown as they came.
let translateError: (text: string) => string = (text) => text;

export function setErrorTranslator(translate: (text: string) => string): void {
  translateError = translate;
}

/** An error as the user reads it: back-end and page error texts in the chosen language. */
export function errorText(e: unknown): string {
  return translateError(rawErrorText(e));
}

/** Said of a failure that brings no words of its own (an event, an empty object); the error table translates it. */
export const UNKNOWN_FAILURE = "The operation failed without saying why";

/**
 * An error's own text, untranslated: for code that tells errors apart by their text. Always
 * words: an object is read for its message (or error, or reason), never named by its type.
 */
export function rawErrorText(e: unknown, depth = 0): string {
  if (typeof e === "string") return e.trim() ? e : UNKNOWN_FAILURE;
  if (typeof e === "number" || typeof e === "boolean" || typeof e === "bigint") return String(e);
  if (e === null || typeof e !== "object") return UNKNOWN_FAILURE;
  for (const field of ["message", "error", "reason"] as const) {
    const said = (e as Record<string, unknown>)[field];
    if (typeof said === "string" && said.trim()) return said;
    if (said !== null && typeof said === "object" && depth < 3) return rawErrorText(said, depth + 1);
  }
  return UNKNOWN_FAILURE;
}

export function safeFileName(text: string): string {
  // One "_" per UTF-16 unit outside the set would split astral letters in two; go by code point.
  return Array.from(text, (ch) => (/^[A-Za-z0-9.-]$/.test(ch) ? ch : "_")).join("");
}
