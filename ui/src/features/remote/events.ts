import { listOf, text, type Check } from "../../lib/command";
import { event } from "../../lib/events";

// The shell sends the opened URLs as a list, or one URL alone.
const urls: Check<string[]> = (value, at) => (typeof value === "string" ? [value] : listOf<string>(text)(value, at));

/** URLs the system handed to the running program (a link opened while it runs). */
export const onOpenedUrls = event("deep-link://new-url", urls);
