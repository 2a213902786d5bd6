import { boolean, number, shape, text } from "../../lib/command";
import { event } from "../../lib/events";

/** A share announced on the local network. */
export interface HeardShare {
  name: string;
  ip: string;
  port: number;
}

/** A local share ended: its payload was pulled (`delivered`) or it timed out. */
export interface ShareEnd {
  port: number;
  delivered: boolean;
}

export const onShareHeard = event("beam://discovered", shape<HeardShare>({ name: text, ip: text, port: number }));
export const onShareEnded = event("beam://share-ended", shape<ShareEnd>({ port: number, delivered: boolean }));
