import { useTranslation } from "react-i18next";
import { errorText } from "../lib/bridge";
import { isMessage, say, type Translate } from "./message";

/**
 * A failure kept as it came (a thrown error, a back-end text, or a message of the page's own)
 * in the language `t` speaks: texts go through the error table, messages through the resource.
 */
export function failureText(failure: unknown, t: Translate): string {
  return isMessage(failure) && !(failure instanceof Error) ? say(failure, t) : errorText(failure);
}

/** A kept failure in the chosen language (null for none); shown again in a new one when it changes. */
export function useFailureText(failure: unknown): string | null {
  const { t } = useTranslation();
  return failure === null || failure === undefined ? null : failureText(failure, t);
}
