import { render } from "@testing-library/react";
import i18next from "i18next";
import { MemoryRouter } from "react-router";
import { afterAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { englishOnScreen } from "../../i18n/englishWords";
import { deviceChecks, mediaErrorText } from "./device";
import { readinessScore } from "./grading";
import { bandwidthChecks, networkChecks } from "./network";
import { VideoCheckStore } from "./store";
import { speedResult as speed } from "./speedFixture";
import { VIDEO_CHECK_TARGETS } from "./targets";
import type { VideoCheckReport } from "./types";
import VideoCheck from "./VideoCheck";

initI18n();

const PLATFORMS = VIDEO_CHECK_TARGETS.platforms;

function report(device: VideoCheckReport["device"], net: ReturnType<typeof networkChecks>, extra: VideoCheckReport["network"]) {
  const network = [...net.checks, ...extra];
  return {
    device,
    network,
    platforms: net.platforms,
    nat: net.nat,
    score: readinessScore([...device, ...network], net.platforms),
    generatedAt: 0,
  };
}

// Every branch that writes a value, a detail or an advice: all bad in one report, all unmeasured in the other.
const poor = (() => {
  const net = networkChecks(
    {
      servers: [
        {
          label: "stun.example",
          host: "h",
          reachable: true,
          rttAvgMs: 400,
          rttBestMs: 20,
          rttWorstMs: 900,
          jitterMs: 80,
          lossPct: 5,
          mappedAddr: null,
        },
      ],
      nat: "symmetric",
    },
    PLATFORMS.map((p, i) => ({
      id: p.id,
      label: p.endpoints[0].label,
      host: p.endpoints[0].host,
      port: 443,
      proto: "tcp",
      reachable: i === 0,
      rttMs: null,
    })),
    { wifiSsid: "lab-net", wifiRssi: -80, wifiSignalPct: null, wifiRssiEstimated: true, wifiChannel: "36", pmtu: 1400 },
    PLATFORMS,
  );
  const device = deviceChecks({
    mediaSupported: true,
    cameraError: mediaErrorText({ name: "NotAllowedError" }),
    micPeak: 0.001,
    outputs: 0,
    cores: 2,
    memoryGb: 4,
  });
  return report(device, net, bandwidthChecks(speed(2, 0.5, 500), null, net.idleRtt));
})();

const unmeasured = (() => {
  const net = networkChecks({ servers: [], nat: "blocked" }, [], null, PLATFORMS);
  const device = deviceChecks({ mediaSupported: false, cores: null });
  return report(device, net, bandwidthChecks(speed(null, null, null), null, net.idleRtt));
})();

const weak = (() => {
  const net = networkChecks(
    { servers: [], nat: "cone" },
    [],
    { wifiSsid: null, wifiRssi: null, wifiSignalPct: 50, wifiRssiEstimated: false, wifiChannel: null, pmtu: null },
    PLATFORMS,
  );
  const device = deviceChecks({ mediaSupported: true, cameraHeight: 480, cameraFps: 15, micPeak: 0.01, outputs: 2, cores: 8 });
  return report(device, net, bandwidthChecks(speed(50, 20, null), null, 10));
})();

// The Part keeps the check, platform and endpoint labels in English; the rest is data.
function fixedTexts(r: VideoCheckReport): string[] {
  return [
    ...[...r.device, ...r.network].map((c) => c.label),
    ...PLATFORMS.flatMap((p) => [p.label, ...p.endpoints.map((e) => e.label)]),
    ...r.platforms.flatMap((p) => p.endpoints.map((e) => e.detail ?? "")),
    "stun.example",
    "lab-net",
  ];
}

afterAll(() => i18next.changeLanguage("en"));

describe("Video Check results", () => {
  it.each([
    ["zh", "poor", poor],
    ["hi", "poor", poor],
    ["zh", "unmeasured", unmeasured],
    ["hi", "unmeasured", unmeasured],
    ["zh", "weak", weak],
    ["hi", "weak", weak],
  ])("%s: the %s result reads in the language", async (lng, _name, r) => {
    await i18next.changeLanguage(lng);
    VideoCheckStore.setState({ phase: "done", report: r, error: null });
    const page = render(
      <MemoryRouter>
        <VideoCheck />
      </MemoryRouter>,
    );
    expect(englishOnScreen(page.container, fixedTexts(r))).toEqual([]);
    page.unmount();
  });

  it("keeps the English texts in the report's items", () => {
    expect(poor.device.find((c) => c.id === "camera")).toMatchObject({ value: "Unavailable", detail: "Permission denied" });
    expect(poor.network.find((c) => c.id === "wifi")).toMatchObject({ value: "-80 dBm (est.)", detail: "lab-net · ch 36" });
  });
});
