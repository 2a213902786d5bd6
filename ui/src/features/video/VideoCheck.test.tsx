import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { setSpeedClient, type SpeedCallbacks } from "../../lib/speed/client";
import { SpeedTestStore } from "../../lib/speed/store";
import { VideoCheckStore } from "./store";
import VideoCheck from "./VideoCheck";

initI18n();

function fakeSpeed(down: number | null, up: number | null) {
  setSpeedClient(async (cb: SpeedCallbacks) => {
    cb.serverChosen({ machine: "m" });
    cb.downloadStart();
    cb.downloadComplete({
      LastClientMeasurement: down === null ? {} : { MeanClientMbps: down },
      LastServerMeasurement: { TCPInfo: { MinRTT: 60_000 } },
    });
    cb.uploadStart();
    cb.uploadComplete({ LastClientMeasurement: up === null ? {} : { MeanClientMbps: up } });
  });
}

const show = () =>
  render(
    <MemoryRouter>
      <VideoCheck />
    </MemoryRouter>,
  );

beforeEach(() => {
  VideoCheckStore.getState().reset();
  SpeedTestStore.getState().cancel();
});
afterEach(() => {
  setSpeedClient();
  delete window.__VEXTORIN__;
  Reflect.deleteProperty(navigator, "mediaDevices");
});

describe("VideoCheck", { timeout: 20_000 }, () => {
  it("in a browser preview runs on fixed network results and shows the score and checks", async () => {
    fakeSpeed(80, 20);
    show();
    await userEvent.click(screen.getByRole("button", { name: "Run Video Check" }));
    await screen.findByTestId("video-score", {}, { timeout: 3000 });
    const r = VideoCheckStore.getState().report!;
    expect(r.device.slice(0, 3).map((c) => c.value)).toEqual(["Unavailable", "Unavailable", "Unavailable"]);
    expect(r.network.map((c) => c.id)).toEqual(["latency", "jitter", "loss", "nat", "wifi", "mtu", "download", "upload", "bufferbloat"]);
    expect(r.network.at(-1)).toMatchObject({ value: "+38 ms", status: "warn" });
    expect(screen.getByTestId("video-score")).toHaveTextContent(String(r.score));
    expect(screen.getByTestId("platform-zoom")).toHaveTextContent("1/1 endpoints reachable");
    expect(screen.getByTestId("issue-bufferbloat")).toHaveTextContent("Run speed test");
  });

  it("in the desktop shell sends the probes and absorbs their failures", async () => {
    fakeSpeed(null, null);
    const bridge = installFakeBridge((cmd) => {
      if (cmd === "vc_link_quality")
        return { wifiSsid: null, wifiRssi: null, wifiSignalPct: null, wifiRssiEstimated: false, wifiChannel: null, pmtu: 1500 };
      throw new Error(`${cmd} failed`);
    });
    await act(() => VideoCheckStore.getState().run());
    const stun = bridge.calls.find((c) => c.cmd === "vc_stun_probe");
    expect(stun?.args).toEqual({ servers: ["stun.l.google.com:19302", "stun.cloudflare.com:3478"], count: 12 });
    expect(bridge.calls.find((c) => c.cmd === "vc_reachability")?.args.targets).toContainEqual({
      id: "teams",
      label: "Teams signaling",
      host: "teams.microsoft.com",
      port: 443,
      proto: "tcp",
    });
    const r = VideoCheckStore.getState().report!;
    expect(r.nat).toBe("unknown");
    expect(r.network.find((c) => c.id === "latency")?.value).toBe("No response");
    expect(r.network.find((c) => c.id === "mtu")?.value).toBe("1500 B");
    expect(r.network.find((c) => c.id === "download")).toMatchObject({ status: "skip", detail: expect.any(String) });
    expect(r.platforms.every((p) => p.status === "skip")).toBe(true);
  });

  it("leaving the page during a run frees the camera and discards the run", async () => {
    const stopTrack = vi.fn();
    const stream = {
      getTracks: () => [{ stop: stopTrack }],
      getVideoTracks: () => [{ label: "Cam", getSettings: () => ({ height: 720, frameRate: 30 }) }],
    };
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: {
        getUserMedia: (c: MediaStreamConstraints) =>
          c.video ? Promise.resolve(stream) : Promise.reject(Object.assign(new Error("x"), { name: "NotAllowedError" })),
        enumerateDevices: () => Promise.resolve([]),
      },
    });
    const page = show();
    await userEvent.click(screen.getByRole("button", { name: "Run Video Check" }));
    await waitFor(() => expect(VideoCheckStore.getState().cameraStream).toBe(stream));
    expect(screen.getByText("Testing your camera & microphone")).toBeInTheDocument();
    page.unmount();
    expect(stopTrack).toHaveBeenCalled();
    expect(VideoCheckStore.getState()).toMatchObject({ phase: "idle", cameraStream: null, report: null });
  });
});
