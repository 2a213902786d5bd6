import { listOf, nullable, number, shape, text } from "../../lib/command";
import { event, type Unlisten } from "../../lib/events";
import { runOf, type RunNumber } from "../../lib/runs";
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
const mtrStopped = event<RunNumber>("mtr://stopped", (value) => runOf(value));

/** A whole hop table after each round of the running trace. */
/** The stream of rounds, as stores and views name it when they keep or draw it. */
export const mtrRounds: { readonly eventName: string } = mtrUpdate;
export const onMtrUpdate = (cb: (snapshot: MtrSnapshot) => void): Promise<Unlisten> => mtrUpdate(cb);

/** The trace failed; the text is the back end's, untranslated. */
export const onMtrError = (cb: (error: PathError, run: RunNumber) => void): Promise<Unlisten> =>
  mtrError((p) => cb({ message: p.message, needsPrivilege: p.needsPrivilege === true }, runOf(p)));

/** The trace ended, with its run's number. */
export const onMtrStopped = (cb: (run: RunNumber) => void): Promise<Unlisten> => mtrStopped(cb);
