import { boolean, command, ignored, listOf, number, shape, text } from "../../lib/command";

export interface SnmpRow {
  oid: string;
  name: string | null;
  type: string;
  value: string;
  /** On the last row of a walk that stopped at its row cap. */
  truncated?: boolean;
}

const snmpRows = listOf<SnmpRow>(shape<SnmpRow>({ oid: text }));

export const snmpGet = command<{ host: string; community: string; oids: string[] }, SnmpRow[]>("snmp_get", snmpRows);
export const snmpWalk = command<{ host: string; community: string; oid: string }, SnmpRow[]>("snmp_walk", snmpRows);
/** Starts the TFTP server; the reply is the port it bound. */
export const tftpStart = command<{ dir: string; port: number; writable: boolean }, number>("tftp_start", number);
export const tftpStop = command<void, void>("tftp_stop", ignored);
/** The running server's folder, port and mode, or `{ running: false }`. */
export interface TftpStatus {
  running: boolean;
  dir?: string;
  port?: number;
  writable?: boolean;
}
export const tftpStatus = command<void, TftpStatus>("tftp_status", shape<TftpStatus>({ running: boolean }));
/** Starts the syslog receiver; the reply is the port it bound. */
export const syslogStart = command<{ port: number }, number>("syslog_start", number);
export const syslogStop = command<void, void>("syslog_stop", ignored);
