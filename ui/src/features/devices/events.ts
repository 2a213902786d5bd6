import { ignored, number, shape, text } from "../../lib/command";
import { event } from "../../lib/events";

/** A step of one transfer of the TFTP server; every step of one transfer has its `id`. */
export interface TftpTransfer {
  id: number;
  filename: string;
  direction: string;
  peer: string;
  bytes: number;
  status: string;
  error: string | null;
}

/** One message the syslog receiver took in. */
export interface SyslogMessage {
  facility: number | null;
  facilityName: string | null;
  severity: number | null;
  severityName: string | null;
  timestamp: string | null;
  host: string | null;
  message: string;
  raw: string;
}

export const onTftpTransfer = event(
  "tftp://transfer",
  shape<TftpTransfer>({ id: number, filename: text, direction: text, peer: text, bytes: number, status: text }),
);
/** The TFTP listener failed by itself (its text is in the payload). */
export const onTftpStopped = event("tftp://stopped", ignored);
export const onSyslogMessage = event("syslog://message", shape<SyslogMessage>({ message: text, raw: text }));
export const onSyslogStopped = event("syslog://stopped", ignored);
/** The receiver's own count of datagrams it had no room to keep. */
export const onSyslogDropped = event("syslog://dropped", shape<{ count: number }>({ count: number }));
