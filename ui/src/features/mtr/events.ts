import { ignored, listOf, nullable, number, shape, text } from "../../lib/command";
import { event, type Unlisten } from "../../lib/events";
import type { HopRow, MtrSnapshot, PathError } from "./types";

const hop = shape<HopRow>({
  ttl: number,
  hosts: listOf<string>(text),
  sent: number,
  recv: number,
  lossPct: number,
  lastMs: nullable(number),
  avgMs: nullable(number),
});

const mtrUpdate = event("mtr://update", shape<MtrSnapshot>({ target: text, targetIp: text, round: number, hops: listOf<HopRow>(hop) }));
// The flag is read leniently: anything but a plain `true` counts as no.
const mtrError = event("mtr://error", shape<{ message: string; needsPrivilege?: unknown }>({ message: text }));
const mtrStopped = event("mtr://stopped", ignored);

/** A whole hop table after each round of the running trace. */
/** The stream of rounds, as stores and views name it when they keep or draw it. */
export const mtrRounds: { readonly eventName: string } = mtrUpdate;
export const onMtrUpdate = (cb: (snapshot: MtrSnapshot) => void): Promise<Unlisten> => mtrUpdate(cb);

/** The trace failed; the text is the back end's, untranslated. */
export const onMtrError = (cb: (error: PathError) => void): Promise<Unlisten> =>
  mtrError((p) => cb({ message: p.message, needsPrivilege: p.needsPrivilege === true }));

export const onMtrStopped = (cb: () => void): Promise<Unlisten> => mtrStopped(() => cb());
