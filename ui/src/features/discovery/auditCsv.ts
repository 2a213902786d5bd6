import { toCsv } from "../../lib/csv";
import type { LoggedPort } from "./neighbor";
import { formatDateTime } from "../../lib/format";

export const AUDIT_CSV_HEADER = ["Location", "Timestamp", "Protocol", "Switch Name", "Port ID", "VLAN", "MAC Address", "Management IP"];

const cell = (v: string | number | null | undefined) => (v === null || v === undefined ? "" : String(v));

export function auditCsv(entries: readonly LoggedPort[]): string {
  return toCsv(
    AUDIT_CSV_HEADER,
    entries.map((p) => [
      p.location,
      formatDateTime(p.timestamp),
      p.protocol,
      cell(p.deviceId),
      cell(p.portId),
      cell(p.vlan),
      cell(p.sourceMac),
      cell(p.mgmtAddress),
    ]),
  );
}
