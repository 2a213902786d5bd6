import { create } from "zustand";
import { speedClient, type Completion, type Measurement, type ServerInfo } from "./client";

export interface SpeedResult {
  downMbps: number | null;
  upMbps: number | null;
  latencyMs: number | null;
  retransPct: number | null;
  server: string | null;
  serverCountry: string | null;
}

export type SpeedPhase = "idle" | "discovering" | "download" | "upload" | "done";

interface SpeedState {
  phase: SpeedPhase;
  liveDown: number;
  liveUp: number;
  result: SpeedResult;
  /** The failure as it came, or a message of its own (null for none); worded when shown. */
  error: unknown;
  run: () => Promise<void>;
  cancel: () => void;
}

export const LOCATE_TIMEOUT_MS = 20_000;
// Texts of the page's own, by key: the page says them in the language chosen when it shows them.
const LOCATE_FAILED = { key: "speedtest.errors.locateFailed" };
const NO_MEASUREMENTS = { key: "speedtest.errors.noMeasurements" };

export const emptySpeedResult = (): SpeedResult => emptyResult();

export const emptyResult = (): SpeedResult => ({
  downMbps: null,
  upMbps: null,
  latencyMs: null,
  retransPct: null,
  server: null,
  serverCountry: null,
});

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

function serverName(s: ServerInfo): string | null {
  const parts = [s.location?.city, s.location?.country].filter((p): p is string => Boolean(p));
  if (parts.length) return parts.join(", ");
  return s.machine || null;
}

function downloadFigures(c: Completion): Partial<SpeedResult> {
  const tcp = c.LastServerMeasurement?.TCPInfo;
  const rtt = num(tcp?.MinRTT) ?? num(tcp?.RTT);
  const sent = num(tcp?.BytesSent);
  const retrans = num(tcp?.BytesRetrans);
  return {
    downMbps: num(c.LastClientMeasurement?.MeanClientMbps),
    latencyMs: rtt === null ? null : rtt / 1000,
    retransPct: sent !== null && sent > 0 && retrans !== null ? (retrans / sent) * 100 : null,
  };
}

// Outside the state: every callback of an older run sees a different number and does nothing.
let runNumber = 0;

export const SpeedTestStore = create<SpeedState>((set, get) => ({
  phase: "idle",
  liveDown: 0,
  liveUp: 0,
  result: emptyResult(),
  error: null,

  run: async () => {
    const { phase } = get();
    if (phase !== "idle" && phase !== "done") return;
    const mine = ++runNumber;
    const current = () => mine === runNumber;
    let failed = false;
    set({ phase: "discovering", error: null, liveDown: 0, liveUp: 0, result: emptyResult() });
    const patch = (p: Partial<SpeedResult>) => set({ result: { ...get().result, ...p } });
    // A failure before any server was chosen means the locate service could not be reached.
    const failureOf = (err: unknown) =>
      get().phase === "discovering" && get().result.server === null ? LOCATE_FAILED : (err ?? String(err));

    let locateTimer: ReturnType<typeof setTimeout> | null = setTimeout(() => {
      locateTimer = null;
      if (!current() || get().phase !== "discovering") return;
      runNumber++;
      set({ phase: "done", error: LOCATE_FAILED });
    }, LOCATE_TIMEOUT_MS);
    const disarm = () => {
      if (locateTimer !== null) clearTimeout(locateTimer);
      locateTimer = null;
    };

    try {
      await speedClient()({
        error: (err) => {
          if (!current() || failed) return;
          const error = failureOf(err);
          disarm();
          failed = true;
          set({ phase: "done", error });
        },
        serverChosen: (server) => {
          // an empty answer of the locate service names no server: the failure follows at once
          if (!current() || !server) return;
          disarm();
          const country = server.location?.country;
          patch({ server: serverName(server), serverCountry: country ? country.toUpperCase() : null });
        },
        downloadStart: () => {
          if (!current()) return;
          disarm();
          if (!failed) set({ phase: "download" });
        },
        downloadMeasurement: (m: Measurement) => {
          const mbps = num(m?.Data?.MeanClientMbps);
          if (current() && m?.Source === "client" && mbps !== null) set({ liveDown: mbps });
        },
        downloadComplete: (c) => {
          if (!current()) return;
          const figures = downloadFigures(c ?? {});
          patch(figures);
          if (figures.downMbps != null) set({ liveDown: figures.downMbps });
        },
        uploadStart: () => {
          if (current() && !failed) set({ phase: "upload" });
        },
        uploadMeasurement: (m: Measurement) => {
          const mbps = num(m?.Data?.MeanClientMbps);
          if (current() && m?.Source === "client" && mbps !== null) set({ liveUp: mbps });
        },
        uploadComplete: (c) => {
          if (!current()) return;
          const up = num(c?.LastClientMeasurement?.MeanClientMbps);
          patch({ upMbps: up });
          if (up !== null) set({ liveUp: up });
        },
      });
      if (!current() || failed) return;
      const { downMbps, upMbps } = get().result;
      set(downMbps === null && upMbps === null ? { phase: "done", error: NO_MEASUREMENTS } : { phase: "done" });
    } catch (e) {
      // A rejection before any server was chosen is the locate request failing: say so at once.
      if (current() && !failed) set({ phase: "done", error: failureOf(e) });
    } finally {
      disarm();
    }
  },

  cancel: () => {
    runNumber++;
    set({ phase: "idle", liveDown: 0, liveUp: 0, result: emptyResult(), error: null });
  },
}));
