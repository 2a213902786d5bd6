import { RESOURCES } from "./resources";

/** A text by key with its values, for code that decides what to say before a screen shows it. */
export interface Message {
  key: string;
  values?: Record<string, string | number | Message>;
}

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export const message = (key: string, values?: Message["values"]): Message => (values ? { key, values } : { key });

export const isMessage = (v: unknown): v is Message => typeof v === "object" && v !== null && typeof (v as Message).key === "string";

/** The message in the language `t` speaks; values that are messages themselves are said first. */
export function say(m: Message, t: Translate): string {
  if (!m.values) return t(m.key);
  const values: Record<string, string | number> = {};
  for (const [k, v] of Object.entries(m.values)) values[k] = isMessage(v) ? say(v, t) : v;
  return t(m.key, values);
}

// Straight from the English resource: needs no set-up of the text library.
const lookup = (key: string): unknown => {
  let node: unknown = RESOURCES.en;
  for (const part of key.split(".")) node = (node as Record<string, unknown> | undefined)?.[part];
  return node;
};

// English plural rule: "_one" for 1 only.
const englishT: Translate = (key, values) => {
  const count = values?.count;
  const node = typeof count === "number" ? lookup(`${key}_${count === 1 ? "one" : "other"}`) : lookup(key);
  if (typeof node !== "string") return key;
  return node.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (values && name in values ? String(values[name]) : whole));
};

/** The English text of a message, for places the product keeps in English. */
export const english = (m: Message): string => say(m, englishT);
