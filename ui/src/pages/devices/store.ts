import { create } from "zustand";
import { frameBatch } from "../../kit/frameBatch";
import { isDesktopShell } from "../../lib/bridge";
import { onEventsDropped } from "../../lib/events";
import { keptStream } from "../../lib/streamViews";
import {
  onSyslogDropped,
  onSyslogMessage,
  onSyslogStopped,
  onTftpStopped,
  onTftpTransfer,
  type SyslogMessage,
  type TftpTransfer,
} from "../../features/devices/events";
import { syslogStart, syslogStop, tftpStart, tftpStatus, tftpStop } from "./commands";

export type { SyslogMessage, TftpTransfer };

export type Logged<T> = T & { id: string; ts: number };

export const MAX_TRANSFERS = 500;
export const MAX_MESSAGES = 1000;
/**
 * A reader's pace: while the list shows, an arriving message waits in the window this long at
 * most, so a flood reaches the page, and is drawn, some six times a second with every message in
 * order, and the newest is in view within a quarter of a second.
 */
export const SYSLOG_WAIT_MS = 150;

let counter = 0;
function stamp<T>(payload: T): Logged<T> {
  const now = Date.now();
  return { ...payload, id: `dev-${now}-${counter++}`, ts: now };
}

/** A transfer's row: its latest step, where its first step arrived. */
export type TransferRow = TftpTransfer & { ts: number };

/** What the running TFTP server serves, as the back end says. */
export interface TftpServing {
  dir: string;
  writable: boolean;
}

interface DeviceServicesState {
  tftpRunning: boolean;
  tftpPort: number | null;
  tftpServing: TftpServing | null;
  tftpTransfers: TransferRow[];
  syslogRunning: boolean;
  syslogPort: number | null;
  syslogMessages: Logged<SyslogMessage>[];
  /** Messages the window could not show because they came faster than it could display them. */
  syslogDropped: number;
  startTftp: (dir: string, port: number, writable: boolean) => Promise<void>;
  stopTftp: () => Promise<void>;
  /** Takes the running server's state from the back end (the page may have been away). */
  loadTftp: () => Promise<void>;
  addTransfer: (t: TftpTransfer) => void;
  clearTransfers: () => void;
  startSyslog: (port: number) => Promise<void>;
  stopSyslog: () => Promise<void>;
  /** Messages in arrival order, as one batch. */
  addMessages: (m: readonly SyslogMessage[]) => void;
  addDropped: (n: number) => void;
  clearMessages: () => void;
}

export const DeviceServicesStore = create<DeviceServicesState>((set) => ({
  tftpRunning: false,
  tftpPort: null,
  tftpServing: null,
  tftpTransfers: [],
  syslogRunning: false,
  syslogPort: null,
  syslogMessages: [],
  syslogDropped: 0,
  startTftp: async (dir, port, writable) => {
    if (!isDesktopShell()) return;
    const bound = await tftpStart({ dir, port, writable });
    set({ tftpRunning: true, tftpPort: bound, tftpServing: { dir, writable } });
  },
  stopTftp: async () => {
    await tftpStop().catch(() => {});
    set({ tftpRunning: false, tftpPort: null, tftpServing: null });
  },
  loadTftp: async () => {
    if (!isDesktopShell()) return;
    const s = await tftpStatus();
    if (s.running && typeof s.port === "number")
      set({ tftpRunning: true, tftpPort: s.port, tftpServing: { dir: s.dir ?? "", writable: s.writable === true } });
    else set({ tftpRunning: false, tftpPort: null, tftpServing: null });
  },
  addTransfer: (t) =>
    set((s) => {
      const at = s.tftpTransfers.findIndex((r) => r.id === t.id);
      if (at < 0) return { tftpTransfers: [{ ...t, ts: Date.now() }, ...s.tftpTransfers].slice(0, MAX_TRANSFERS) };
      const rows = s.tftpTransfers.slice();
      rows[at] = { ...t, ts: rows[at].ts };
      return { tftpTransfers: rows };
    }),
  clearTransfers: () => set({ tftpTransfers: [] }),
  startSyslog: async (port) => {
    if (!isDesktopShell()) return;
    const bound = await syslogStart({ port });
    set({ syslogRunning: true, syslogPort: bound });
  },
  stopSyslog: async () => {
    await syslogStop().catch(() => {});
    set({ syslogRunning: false, syslogPort: null });
  },
  addMessages: (batch) =>
    set((s) => {
      // Newest first; one copy of the kept list per batch, not per message.
      const fresh = batch.slice(-MAX_MESSAGES).map(stamp).reverse();
      return { syslogMessages: fresh.concat(s.syslogMessages.slice(0, MAX_MESSAGES - fresh.length)) };
    }),
  addDropped: (n) => set((s) => ({ syslogDropped: s.syslogDropped + n })),
  clearMessages: () => set({ syslogMessages: [], syslogDropped: 0 }),
}));

// The bridge the subscriptions were made on (a new one only appears in tests).
let wired: unknown = null;

/** Collects the servers' events from the first load of the page on, whether it is shown or not. */
export function wireDeviceEvents(): void {
  if (!isDesktopShell() || wired === window.__VEXTORIN__) return;
  wired = window.__VEXTORIN__;
  const s = () => DeviceServicesStore.getState();
  // A transfer's start and its end update one row.
  keptStream(onTftpTransfer, MAX_TRANSFERS, { row: "id" });
  keptStream(onSyslogMessage, MAX_MESSAGES, { waitMs: SYSLOG_WAIT_MS });
  void onTftpTransfer((t) => s().addTransfer(t)).catch(() => {});
  // A flood is drawn in batches, a few a second: the window hands the stream on at a reader's pace.
  const messages = frameBatch<SyslogMessage>((batch) => s().addMessages(batch), MAX_MESSAGES);
  void onSyslogMessage((m) => messages.push(m)).catch(() => {});
  void onSyslogStopped(() => DeviceServicesStore.setState({ syslogRunning: false })).catch(() => {});
  void onTftpStopped(() => DeviceServicesStore.setState({ tftpRunning: false, tftpPort: null, tftpServing: null })).catch(() => {});
  void onEventsDropped((counts) => {
    const n = counts["syslog://message"];
    if (n > 0) s().addDropped(n);
  }).catch(() => {});
  void onSyslogDropped(({ count }) => {
    if (count > 0) s().addDropped(count);
  }).catch(() => {});
}

export function splitOids(text: string): string[] {
  return text
    .split(",")
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}
