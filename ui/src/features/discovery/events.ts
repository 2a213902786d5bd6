import { boolean, ignored, listOf, nullable, shape, text } from "../../lib/command";
import { event } from "../../lib/events";
import type { Neighbor } from "./neighbor";

/** Why the capture failed; the text is the back end's, untranslated. */
export interface CaptureError {
  message: string;
  needsPrivilege: boolean;
}

export const onNeighbor = event(
  "discovery://neighbor",
  shape<Neighbor>({ protocol: text, sourceMac: text, portId: nullable(text), capabilities: listOf<string>(text) }),
);
/** The interface the capture listens on, once it does. */
export const onListening = event("discovery://listening", nullable(text));
export const onCaptureError = event("discovery://error", shape<CaptureError>({ message: text, needsPrivilege: boolean }));
export const onCaptureStopped = event("discovery://stopped", ignored);
