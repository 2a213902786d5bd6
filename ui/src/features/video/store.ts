import { create } from "zustand";
import { isDesktopShell } from "../../lib/bridge";
import { SpeedTestStore } from "../../lib/speed/store";
import { deviceChecks, measureDevices } from "./device";
import { readinessScore } from "./grading";
import { bandwidthChecks, demoNetwork, networkChecks, type NetworkOutcome } from "./network";
import { vcLinkQuality, vcReachability, vcStunProbe } from "./commands";
import { VIDEO_CHECK_TARGETS } from "./targets";
import type { VideoCheckItem, VideoCheckReport } from "./types";

export type VideoPhase = "idle" | "running" | "done";
export type VideoStep = "device" | "network" | "bandwidth" | null;

interface VideoCheckState {
  phase: VideoPhase;
  step: VideoStep;
  report: VideoCheckReport | null;
  /** The failure as it came (null for none); the page words it when it shows it. */
  error: unknown;
  cameraStream: MediaStream | null;
  micLevel: number;
  run: () => Promise<void>;
  stop: () => void;
  reset: () => void;
}

export const SPEED_WAIT_MS = 60_000;

class Abandoned extends Error {}

async function networkStep(): Promise<NetworkOutcome> {
  const { stun, platforms } = VIDEO_CHECK_TARGETS;
  if (!isDesktopShell()) return demoNetwork(platforms);
  const targets = platforms.flatMap((p) =>
    p.endpoints.map((e) => ({ id: p.id, label: e.label, host: e.host, port: e.port, proto: e.proto })),
  );
  const [s, r, l] = await Promise.all([
    vcStunProbe({ servers: stun.map((x) => `${x.host}:${x.port}`), count: 12 }).catch(() => null),
    vcReachability({ targets }).catch(() => []),
    vcLinkQuality().catch(() => null),
  ]);
  return networkChecks(s, r, l, platforms);
}

async function bandwidthStep(idleRtt: number | null): Promise<VideoCheckItem[]> {
  const speed = SpeedTestStore.getState();
  speed.cancel();
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    SpeedTestStore.getState()
      .run()
      .catch(() => undefined),
    new Promise((resolve) => (timer = setTimeout(resolve, SPEED_WAIT_MS))),
  ]);
  clearTimeout(timer);
  const { result, error } = SpeedTestStore.getState();
  return bandwidthChecks(result, error, idleRtt);
}

let runNumber = 0;

export const VideoCheckStore = create<VideoCheckState>((set, get) => {
  const dropCamera = () => {
    get()
      .cameraStream?.getTracks()
      .forEach((t) => t.stop());
    set({ cameraStream: null, micLevel: 0 });
  };

  return {
    phase: "idle",
    step: null,
    report: null,
    error: null,
    cameraStream: null,
    micLevel: 0,

    run: async () => {
      const mine = ++runNumber;
      const live = () => mine === runNumber;
      const check = () => {
        if (!live()) throw new Abandoned();
      };
      set({ phase: "running", step: "device", error: null, report: null, micLevel: 0 });
      try {
        const facts = await measureDevices({
          live,
          setPreview: (stream) => {
            if (live()) set({ cameraStream: stream });
          },
          setLevel: (micLevel) => {
            if (live()) set({ micLevel });
          },
        });
        check();
        const device = deviceChecks(facts!);

        set({ step: "network" });
        const net = await networkStep();
        check();

        set({ step: "bandwidth" });
        const bandwidth = await bandwidthStep(net.idleRtt);
        check();

        const network = [...net.checks, ...bandwidth];
        const report: VideoCheckReport = {
          device,
          network,
          platforms: net.platforms,
          nat: net.nat,
          score: readinessScore([...device, ...network], net.platforms),
          generatedAt: Date.now(),
        };
        set({ phase: "done", step: null, report });
      } catch (e) {
        if (e instanceof Abandoned || !live()) return;
        dropCamera();
        set({ phase: "done", step: null, error: e ?? String(e), report: null });
      }
    },

    stop: () => {
      runNumber++;
      dropCamera();
      set({ phase: "idle", step: null });
    },

    reset: () => {
      runNumber++;
      dropCamera();
      set({ phase: "idle", step: null, report: null, error: null });
    },
  };
});
