import { command, ignored, number, text } from "../../lib/command";

/** Offers a sealed payload to nearby devices; answers the port it listens on. */
export const beamStartShare = command<{ payload: string; name: string }, number>("beam_start_share", number);
export const beamStopShare = command<void, void>("beam_stop_share", ignored);
export const beamListenNearby = command<void, void>("beam_listen_nearby", ignored);
export const beamStopListening = command<void, void>("beam_stop_listening", ignored);
/** Fetches the sealed payload a nearby device offers. */
export const beamPullPayload = command<{ ip: string; port: number }, string>("beam_pull_payload", text);
