export default {
  speedtest: {
    eyebrow: "Throughput",
    title: "Speed Test",
    description: "Measure download and upload throughput, latency and retransmission against the nearest Measurement Lab server.",
    download: "Download",
    upload: "Upload",
    start: "Start speed test",
    cancel: "Cancel",
    again: "Test again",
    phase: {
      discovering: "Finding the nearest server…",
      download: "Measuring download…",
      upload: "Measuring upload…",
    },
    failed: "Speed test failed",
    latency: "Latency",
    retransmission: "Retransmission",
    compareTitle: "vs M-Lab median · {{days}}-day · {{updated}}",
    region: "Comparison region",
    disclosure:
      "Runs on Measurement Lab, a public-good research platform. Test results — including the IP address you connect from — are published to M-Lab's open dataset.",
    serverSuffix: " Server: {{server}}.",
    errors: {
      locateFailed: "Could not reach the M-Lab locate service. Check connectivity and try again.",
      noMeasurements: "The test completed without producing any measurements — the connection to the measurement servers may have failed.",
    },
    compare: {
      median: "median {{value}} Mbps",
      medianUnknown: "median —",
      above: "{{ratio}}× median",
      below: "{{percent}}% of median",
    },
  },
};
