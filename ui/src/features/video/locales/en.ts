export default {
  video: {
    page: {
      title: "Video Check",
      description: "Conferencing readiness — device, network & platforms",
    },
    saveTitles: {
      report: "Save Video Check Report",
    },
    eyebrow: "Conferencing",
    title: "Video Call Readiness",
    description:
      "Checks your camera, microphone, speakers, network path and bandwidth, then tells you whether this machine is ready for video calls.",
    runButton: "Run Video Check",
    privacyNote: "Nothing is recorded or uploaded: camera and microphone are only sampled on this device.",
    capabilities: {
      device: {
        title: "Device",
        text: "Camera, microphone, speakers and CPU headroom",
      },
      network: {
        title: "Network",
        text: "Latency, jitter, loss, NAT, WiFi and bandwidth",
      },
      platforms: {
        title: "Platforms",
        text: "Reachability of the major conferencing services",
      },
    },
    steps: {
      device: {
        label: "Testing your camera & microphone",
        hint: "Grant access when prompted",
      },
      network: {
        label: "Probing the network path",
        hint: "Latency, jitter, loss, NAT & WiFi",
      },
      bandwidth: {
        label: "Measuring bandwidth",
        hint: "This is the longest step (~20s)",
      },
    },
    micPrompt: "Say something to test your microphone…",
    downMbps: "Down Mbps",
    upMbps: "Up Mbps",
    cancel: "Cancel",
    failedTitle: "Video Check failed",
    tryAgain: "Try again",
    copyReport: "Copy report",
    copied: "Copied",
    saveMd: "Save .md",
    savePdf: "Save PDF",
    runAgain: "Run again",
    allGood: "Everything checks out — this device and network look ready for video calls.",
    fixesTitle_one: "Recommended fixes ({{count}})",
    fixesTitle_other: "Recommended fixes ({{count}})",
    openTool: "Open tool",
    deviceTitle: "Device",
    networkTitle: "Network",
    platformsTitle: "Conferencing platforms",
    endpointsReachable: "{{reachable}}/{{total}} endpoints reachable",
    notTested: "Not tested",
    badges: {
      good: "Good",
      warn: "Check",
      bad: "Problem",
      skip: "N/A",
    },
    verdict: {
      good: "Ready for video calls",
      warn: "Usable, with caveats",
      bad: "Likely to struggle on calls",
    },
    messages: {
      saved: "Report saved.",
      saveFailed: "Couldn't save the report.",
      copyFailed: "Couldn't copy to the clipboard.",
      noAudio: "Audio output is not available in this environment.",
    },
    testSpeaker: "Test speaker",
    print: {
      title: "Video Check Report",
      readiness: "Readiness",
      device: "Device",
      network: "Network",
      platforms: "Conferencing Platforms",
      fixes: "Recommended Fixes",
      pills: {
        ok: "OK",
        warn: "Warn",
        fail: "Fail",
        none: "—",
      },
    },
  },
};
