import { listenEvent } from "./bridge";
import { number, recordOf, tryCheck, type Check } from "./command";

export type Unlisten = () => void;

// Names of events already reported for a bad payload: one line each, not one per payload.
const reported = new Set<string>();

/**
 * One typed subscription for one event: the name is written here once, and each payload is
 * checked on arrival. A payload of the wrong shape is dropped, not cast.
 */
export type EventSubscriber<P> = ((handler: (payload: P) => void) => Promise<Unlisten>) & { readonly eventName: string };

export function event<P>(name: string, check: Check<P>): EventSubscriber<P> {
  const subscribe = (handler: (payload: P) => void) =>
    listenEvent<unknown>(name, ({ payload }) => {
      const checked = tryCheck(check, payload, "payload");
      if (checked.ok) {
        handler(checked.value);
      } else if (!reported.has(name)) {
        reported.add(name);
        console.warn(`Event "${name}" dropped: ${checked.problem}.`);
      }
    });
  return Object.assign(subscribe, { eventName: name });
}

/** The window's count, per event name, of events it dropped because they outran the page. */
export const onEventsDropped = event("window://events-dropped", recordOf<number>(number));
