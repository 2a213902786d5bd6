import { ignored, text } from "../../lib/command";
import { event } from "../../lib/events";

/** One line of the running ping's output. */
export const onPingLine = event("ping://data", text);
export const onPingStopped = event("ping://stopped", ignored);
