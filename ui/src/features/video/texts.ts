import { english, message, type Message } from "../../i18n/message";

// A check's value and detail: English in the item (the Markdown report stays English) and as a
// message the screen says in the chosen language.
export const valueOf = (key: string, values?: Message["values"]) => {
  const m = message(`video.values.${key}`, values);
  return { value: english(m), valueText: m };
};

export const detailOf = (key: string, values?: Message["values"]) => {
  const m = message(`video.details.${key}`, values);
  return { detail: english(m), detailText: m };
};

const MEDIA_ERRORS = ["permissionDenied", "noDevice", "inUse"];

/** The message for a media error text this page wrote itself; other texts are shown as they came. */
export function mediaErrorMessage(text: string): Message | undefined {
  return MEDIA_ERRORS.map((k) => message(`video.media.${k}`)).find((m) => english(m) === text);
}
