import { english, message as msg } from "../../i18n/message";
import { rawErrorText } from "../../lib/bridge";
import { gradeHigherBetter } from "./grading";
import { detailOf, mediaErrorMessage, valueOf } from "./texts";
import type { VideoCheckItem } from "./types";

export function mediaErrorText(e: unknown): string {
  const name = (e as { name?: unknown })?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return english(msg("video.media.permissionDenied"));
  if (name === "NotFoundError" || name === "OverconstrainedError") return english(msg("video.media.noDevice"));
  if (name === "NotReadableError") return english(msg("video.media.inUse"));
  return rawErrorText(e);
}

export interface DeviceFacts {
  mediaSupported: boolean;
  cameraError?: string;
  cameraHeight?: number | null;
  cameraFps?: number | null;
  cameraLabel?: string;
  micError?: string;
  micPeak?: number | null;
  outputs?: number | null; // null: the devices could not be listed
  cores?: number | null;
  memoryGb?: number | null;
}

function systemCheck(cores: number | null | undefined, memoryGb: number | null | undefined): VideoCheckItem {
  if (!cores) return { id: "system", label: "System", status: "skip", ...valueOf("unknown") };
  const status = gradeHigherBetter(cores, 4, 2);
  return {
    id: "system",
    label: "System",
    status,
    ...(memoryGb ? valueOf("coresMemory", { cores, memory: memoryGb }) : valueOf("cores", { cores })),
    ...detailOf(status === "good" ? "systemGood" : "systemLimited"),
  };
}

/** A media error as the check's detail; texts of this page also as a message. */
function mediaError(text: string) {
  const m = mediaErrorMessage(text);
  return m ? { detail: text, detailText: m } : { detail: text };
}

export function deviceChecks(f: DeviceFacts): VideoCheckItem[] {
  const system = systemCheck(f.cores, f.memoryGb);
  if (!f.mediaSupported) {
    const skip = (id: string, label: string): VideoCheckItem => ({
      id,
      label,
      status: "skip",
      ...valueOf("unavailable"),
      ...detailOf("unsupported"),
    });
    return [skip("camera", "Camera"), skip("microphone", "Microphone"), skip("speaker", "Speakers"), system];
  }

  let camera: VideoCheckItem;
  if (f.cameraError !== undefined)
    camera = { id: "camera", label: "Camera", status: "bad", ...valueOf("unavailable"), ...mediaError(f.cameraError) };
  else if (!f.cameraHeight) camera = { id: "camera", label: "Camera", status: "skip", ...valueOf("notTested") };
  else {
    const fps = f.cameraFps ?? null;
    camera = {
      id: "camera",
      label: "Camera",
      status: f.cameraHeight >= 720 && fps !== null && fps >= 24 ? "good" : "warn",
      value: `${f.cameraHeight}p${fps !== null ? ` · ${fps} fps` : ""}`,
    };
    if (f.cameraLabel) camera.detail = f.cameraLabel;
  }

  let microphone: VideoCheckItem;
  if (f.micError !== undefined)
    microphone = { id: "microphone", label: "Microphone", status: "bad", ...valueOf("unavailable"), ...mediaError(f.micError) };
  else if (f.micPeak === null || f.micPeak === undefined)
    microphone = { id: "microphone", label: "Microphone", status: "skip", ...valueOf("notTested") };
  else {
    const status = gradeHigherBetter(f.micPeak, 0.02, 0.002);
    microphone = {
      id: "microphone",
      label: "Microphone",
      status,
      ...valueOf("peak", { percent: Math.round(f.micPeak * 100) }),
      ...detailOf(status === "good" ? "micGood" : status === "warn" ? "micLow" : "micNone"),
    };
  }

  let speaker: VideoCheckItem;
  if (f.outputs === null || f.outputs === undefined)
    speaker = { id: "speaker", label: "Speakers", status: "skip", ...valueOf("notEnumerable") };
  else if (f.outputs >= 1) speaker = { id: "speaker", label: "Speakers", status: "good", ...valueOf("outputs", { count: f.outputs }) };
  else speaker = { id: "speaker", label: "Speakers", status: "warn", ...valueOf("noneFound"), ...detailOf("speakerNone") };

  return [camera, microphone, speaker, system];
}

export interface DeviceStepHooks {
  live: () => boolean;
  setPreview: (stream: MediaStream | null) => void;
  setLevel: (level: number) => void;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const stopStream = (s: MediaStream | null) => s?.getTracks().forEach((t) => t.stop());

const SAMPLE_MS = 2600;
const STEP_MS = 80;

/** Opens camera and microphone, listens for a moment, and lists the devices. */
export async function measureDevices(hooks: DeviceStepHooks): Promise<DeviceFacts | null> {
  const nav = navigator as Navigator & { deviceMemory?: number };
  const facts: DeviceFacts = {
    mediaSupported: Boolean(nav.mediaDevices?.getUserMedia),
    cores: nav.hardwareConcurrency || null,
    memoryGb: nav.deviceMemory ?? null,
  };
  if (!facts.mediaSupported) return facts;
  const media = nav.mediaDevices;

  let camera: MediaStream | null = null;
  let mic: MediaStream | null = null;
  try {
    try {
      camera = await media.getUserMedia({ video: { width: { ideal: 1280 }, height: { ideal: 720 } }, audio: false });
      if (!hooks.live()) return null;
      hooks.setPreview(camera);
      const track = camera.getVideoTracks()[0];
      const settings = track?.getSettings?.() ?? {};
      facts.cameraHeight = settings.height ?? null;
      facts.cameraFps = typeof settings.frameRate === "number" ? Math.round(settings.frameRate) : null;
      facts.cameraLabel = track?.label || undefined;
    } catch (e) {
      facts.cameraError = mediaErrorText(e);
    }
    if (!hooks.live()) return null;

    try {
      mic = await media.getUserMedia({ audio: true });
      if (!hooks.live()) return null;
      const Ctx = window.AudioContext;
      if (Ctx) {
        const ctx = new Ctx();
        try {
          const analyser = ctx.createAnalyser();
          analyser.fftSize = 1024;
          ctx.createMediaStreamSource(mic).connect(analyser);
          const buf = new Float32Array(analyser.fftSize);
          let peak = 0;
          for (let t = 0; t < SAMPLE_MS && hooks.live(); t += STEP_MS) {
            await sleep(STEP_MS);
            analyser.getFloatTimeDomainData(buf);
            let sum = 0;
            for (const v of buf) sum += v * v;
            const rms = Math.sqrt(sum / buf.length);
            peak = Math.max(peak, rms);
            if (hooks.live()) hooks.setLevel(rms);
          }
          facts.micPeak = peak;
        } finally {
          void ctx.close().catch(() => undefined);
        }
      } else if (camera) await sleep(SAMPLE_MS);
    } catch (e) {
      facts.micError = mediaErrorText(e);
      if (camera) await sleep(SAMPLE_MS);
    }
    if (!hooks.live()) return null;
  } finally {
    stopStream(camera);
    stopStream(mic);
    hooks.setPreview(null);
    hooks.setLevel(0);
  }

  try {
    const devices = await media.enumerateDevices();
    facts.outputs = devices.filter((d) => d.kind === "audiooutput").length;
  } catch {
    facts.outputs = null;
  }
  return facts;
}

/** A short 440 Hz beep; false when there is no audio output. */
export function playTestTone(): boolean {
  const Ctx = window.AudioContext;
  if (!Ctx) return false;
  try {
    const ctx = new Ctx();
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.frequency.value = 440;
    const t0 = ctx.currentTime;
    gain.gain.setValueAtTime(0.0001, t0);
    gain.gain.exponentialRampToValueAtTime(0.2, t0 + 0.05);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.5);
    osc.connect(gain).connect(ctx.destination);
    osc.start(t0);
    osc.stop(t0 + 0.55);
    setTimeout(() => void ctx.close().catch(() => undefined), 650);
    return true;
  } catch {
    return false;
  }
}
