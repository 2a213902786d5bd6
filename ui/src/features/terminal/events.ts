import { nullable, number, shape, text, type Check } from "../../lib/command";
import { event, type Unlisten } from "../../lib/events";
import { decodeBase64 } from "./protocol";
import type { HostKeyNotice } from "./types";

export type { HostKeyNotice } from "./types";

interface PaneEvent {
  paneId: string;
  /** Which of the pane's sessions sent it, when the back end says. */
  session?: number | null;
}

function paneEvent<P extends object>(check: Check<P>): Check<P & PaneEvent> {
  const pane = shape<PaneEvent>({ paneId: text, session: nullable(number) });
  return (value, at) => {
    pane(value, at);
    return check(value, at) as P & PaneEvent;
  };
}

const terminalData = event(
  "terminal://data",
  paneEvent(shape<{ data: string; offset?: number | null }>({ data: text, offset: nullable(number) })),
);
const terminalConnected = event("terminal://connected", paneEvent(shape<object>({})));
const terminalClosed = event("terminal://closed", paneEvent(shape<{ reason?: string | null }>({ reason: nullable(text) })));
const terminalError = event("terminal://error", paneEvent(shape<{ message: string | null }>({ message: nullable(text) })));
const terminalHostKey = event(
  "terminal://hostkey",
  paneEvent(shape<HostKeyNotice>({ host: nullable(text), status: nullable(text), expected: nullable(text), got: nullable(text) })),
);

// Every pane hears every session's events; each subscription keeps its own pane's.
const forPane =
  <P extends PaneEvent>(paneId: string, handler: (payload: P) => void) =>
  (payload: P) => {
    if (payload.paneId === paneId) handler(payload);
  };

/** Which session sent an event; null when the back end does not say. */
export type SessionId = number | null;
const sessionOf = (p: PaneEvent): SessionId => (typeof p.session === "number" ? p.session : null);

/** The session's output, as the bytes it sent, and where they start among all it has sent (when told). */
export const onTerminalData = (
  paneId: string,
  cb: (bytes: Uint8Array, offset: number | null, session: SessionId) => void,
): Promise<Unlisten> =>
  terminalData(forPane(paneId, (p) => cb(decodeBase64(p.data), typeof p.offset === "number" ? p.offset : null, sessionOf(p))));

export const onTerminalConnected = (paneId: string, cb: (session: SessionId) => void): Promise<Unlisten> =>
  terminalConnected(forPane(paneId, (p) => cb(sessionOf(p))));

/** The session ended; the reason says who ended it. */
export const onTerminalClosed = (paneId: string, cb: (reason: string, session: SessionId) => void): Promise<Unlisten> =>
  terminalClosed(forPane(paneId, (p) => cb(p.reason ?? "device", sessionOf(p))));

/** The session failed; the text is the back end's, untranslated. */
export const onTerminalError = (paneId: string, cb: (message: string, session: SessionId) => void): Promise<Unlisten> =>
  terminalError(forPane(paneId, (p) => cb(p.message ?? "", sessionOf(p))));

export const onTerminalHostKey = (paneId: string, cb: (notice: HostKeyNotice) => void): Promise<Unlisten> =>
  terminalHostKey(forPane(paneId, ({ host, status, expected, got }) => cb({ host, status, expected, got })));
