import { useTranslation } from "react-i18next";
import { errorText, rawErrorText } from "../lib/bridge";
import { english, isMessage, say, type Translate } from "./message";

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

/** A kept failure in English, for what travels or goes into an English report. */
export function failureInEnglish(failure: unknown): string {
  return isMessage(failure) && !(failure instanceof Error) ? english(failure) : rawErrorText(failure);
}
