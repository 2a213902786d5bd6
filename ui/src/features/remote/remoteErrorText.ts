import type { TFunction } from "i18next";
import { DECRYPT_TEXT, TIMEOUT_TEXT } from "./relay";
import { TEXTS } from "./store";

// The stores keep their fixed English texts (they travel and are stored); the panels show them
// in the user's language.
const KEYS: Record<string, string> = {
  [TEXTS.badLink]: "remote.errors.badLink",
  [TEXTS.notFound]: "remote.errors.notFound",
  [TEXTS.tooLong]: "remote.errors.tooLong",
  [TEXTS.expired]: "remote.errors.expired",
  [DECRYPT_TEXT]: "remote.errors.decrypt",
  [TIMEOUT_TEXT]: "remote.errors.timeout",
};

export function remoteErrorText(t: TFunction, text: string): string {
  const key = KEYS[text];
  return key ? t(key) : text;
}
