import { callCommand } from "./bridge";

/** Checks one value of a reply and returns it typed; throws a `ReplyShapeError` text otherwise. */
export type Check<T> = (value: unknown, at: string) => T;

export class ReplyShapeError extends Error {
  constructor(cmd: string, detail: string) {
    super(`Command "${cmd}" sent back an unexpected reply: ${detail}.`);
    this.name = "ReplyShapeError";
  }
}

// Thrown inside checks and given the command's name by `command()`.
class Mismatch extends Error {}

// Each of these texts has a row in the error table, so the message reads in the chosen language.
function describe(value: unknown): string {
  if (value === null) return "null";
  if (value === undefined) return "nothing";
  if (Array.isArray(value)) return "a list";
  if (typeof value === "string") return `string ${JSON.stringify(value)}`;
  if (typeof value === "number") return `number ${JSON.stringify(value)}`;
  if (typeof value === "boolean") return `boolean ${JSON.stringify(value)}`;
  return typeof value === "object" ? "an object" : typeof value;
}

function expect<T>(what: string, ok: (v: unknown) => boolean): Check<T> {
  return (value, at) => {
    if (!ok(value)) throw new Mismatch(`${at} should be ${what}, got ${describe(value)}`);
    return value as T;
  };
}

export const text = expect<string>("a string", (v) => typeof v === "string");
export const number = expect<number>("a number", (v) => typeof v === "number");
export const boolean = expect<boolean>("true or false", (v) => typeof v === "boolean");
/** Any reply, for commands whose answer the caller does not read. */
export const ignored: Check<void> = () => undefined;
/** Any reply, passed on as it came, for callers that judge it themselves. */
export const unchecked: Check<unknown> = (value) => value;

export function nullable<T>(check: Check<T>): Check<T | null> {
  return (value, at) => (value === null || value === undefined ? null : check(value, at));
}

export function listOf<T>(check: Check<unknown>): Check<T[]> {
  return (value, at) => {
    if (!Array.isArray(value)) throw new Mismatch(`${at} should be a list, got ${describe(value)}`);
    value.forEach((item, i) => check(item, `${at}[${i}]`));
    return value as T[];
  };
}

/** An object used as a map: every field passes the check. */
export function recordOf<T>(check: Check<unknown>): Check<Record<string, T>> {
  return (value, at) => {
    if (value === null || typeof value !== "object" || Array.isArray(value)) {
      throw new Mismatch(`${at} should be an object, got ${describe(value)}`);
    }
    for (const [key, item] of Object.entries(value)) check(item, `${at}.${key}`);
    return value as Record<string, T>;
  };
}

/** An object whose listed fields pass their checks; other fields pass through unread. */
export function shape<T>(fields: Partial<Record<keyof T, Check<unknown>>>): Check<T> {
  return (value, at) => {
    if (value === null || typeof value !== "object" || Array.isArray(value)) {
      throw new Mismatch(`${at} should be an object, got ${describe(value)}`);
    }
    const record = value as Record<string, unknown>;
    for (const [key, check] of Object.entries(fields) as Array<[string, Check<unknown>]>) {
      check(record[key], `${at}.${key}`);
    }
    return value as T;
  };
}

/** Runs a check outside a command: the typed value, or the text saying what did not match. */
export function tryCheck<T>(check: Check<T>, value: unknown, at: string): { ok: true; value: T } | { ok: false; problem: string } {
  try {
    return { ok: true, value: check(value, at) };
  } catch (e) {
    if (e instanceof Mismatch) return { ok: false, problem: e.message };
    throw e;
  }
}

/** One typed function for one command: the name is written here once, the reply checked on arrival. */
export function command<Args extends Record<string, unknown> | void, Reply>(
  name: string,
  check: Check<Reply>,
): (args: Args) => Promise<Reply> {
  return (args: Args) =>
    callCommand<unknown>(name, (args ?? {}) as Record<string, unknown>).then((reply) => {
      try {
        return check(reply, "reply");
      } catch (e) {
        if (e instanceof Mismatch) throw new ReplyShapeError(name, e.message);
        throw e;
      }
    });
}
