import type { TFunction } from "i18next";
import { failureText } from "../../i18n/failure";
import { rawErrorText } from "../../lib/bridge";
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

/** A failure as it came (a fixed text, another error, or a message) in the language `t` speaks. */
export function remoteErrorText(t: TFunction, failure: unknown): string {
  const key = typeof failure === "string" || failure instanceof Error ? KEYS[rawErrorText(failure)] : undefined;
  return key ? t(key) : failureText(failure, t);
}
