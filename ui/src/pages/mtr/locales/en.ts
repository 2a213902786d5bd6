export default {
  mtr: {
    texts: {
      targetPlaceholder: "1.1.1.1 or example.com",
      beamTitle: "Beam diagnostics",
      historyTitle: "Toggle history panel",
      chartLabel: "Destination latency chart",
      traceName: "Trace to {{target}}",
      traceNameDated: "Trace to {{target}} ({{date}})",
      importedName: "Imported Trace to {{target}} ({{date}})",
      firewallRuleMissing: "rule not found after applying",
      firewallApplyFailed: "Could not apply ICMP firewall rule: {{failure}}. Try clicking 'Fix Firewall' manually.",
    },
    page: {
      title: "Path Analysis",
      description: "Continuous MTR — latency & loss per hop",
    },
    saveTitles: {
      hops: "Save Path Analysis Hops (CSV)",
    },
    form: {
      targetLabel: "Target host or IP",
      protocolLabel: "Protocol",
      maxTtlLabel: "Max TTL",
      maxTtlInvalid: "Enter a whole number from 1 to {{max}}.",
    },
    buttons: { beam: "Beam", history: "History", stop: "Stop", start: "Start" },
    status: { viewingHistory: "Viewing History", tracing: "Tracing", stopped: "Stopped", round: "Round {{n}}" },
    toolbar: {
      saveTrace: "Save Trace",
      beamTrace: "Beam Trace",
      exportCsv: "Export CSV",
      exportPdf: "Export PDF",
      traceNamePlaceholder: "Trace name...",
      save: "Save",
      cancel: "Cancel",
    },
    historyBanner: { viewing: "Viewing Historical Trace: {{target}} (Logged round {{round}})", close: "Close History" },
    emptyState: {
      waitingTitle: "Waiting for the first round…",
      readyTitle: "Ready to trace",
      waitingDescription: "Probing the path to your target.",
      readyDescription: "Enter a target and press Start for continuous hop-by-hop latency and loss.",
      startTrace: "Start trace",
    },
    print: {
      reportTitle: "Path Analysis Report",
      targetHost: "Target Host",
      resolvedIp: "Resolved IP",
      protocol: "Protocol",
      roundsCompleted: "Rounds Completed",
      hopByHopAnalysis: "Hop-by-Hop Analysis",
    },
    chart: {
      destinationLatency: "Destination latency",
      lastNRounds_one: "last {{count}} round",
      lastNRounds_other: "last {{count}} rounds",
      historicalUnavailable: "Real-time timeline chart is unavailable for loaded historical snapshots.",
    },
    hopTerminal: { title: "Path Analysis Output" },
    firewall: {
      unixTitle: "All hops timed out — probes or their replies may be blocked",
      unixDescription:
        "No router answered. A firewall on this machine or along the path may drop the probes or the ICMP replies; try UDP or TCP probing, which some networks let through.",
      windowsTitle: "All hops timed out — Windows Firewall is likely blocking ICMP",
      windowsDescription:
        "Windows drops inbound ICMP TTL-exceeded packets by default, even when running as administrator. Click below to add a firewall rule that allows them.",
      ruleAdded: "Firewall rule added — run the trace again.",
      applying: "Applying…",
      fixFirewall: "Fix Firewall",
    },
    error: {
      traceFailed: "Trace failed",
      needsPrivilegePrefix: "Path Analysis needs raw-socket access.",
      privilegeUnix:
        "Raw sockets need the CAP_NET_RAW capability, which Vextorin does not have. Try an unprivileged trace, or UDP or TCP probing, below.",
      privilegeWindows: 'Close Vextorin, right-click it and choose "Run as administrator", or try an unprivileged trace below.',
      tryUnprivileged: "Try unprivileged",
      icmpRefused:
        "This system refuses unprivileged ICMP: the Linux setting net.ipv4.ping_group_range does not include your group. UDP and TCP probing need no privilege.",
      tryUdp: "Trace with UDP",
      tryTcp: "Trace with TCP",
    },
    history: {
      title: "Trace History",
      noSavedTitle: "No saved traces",
      noSavedHint: 'Use "Save Trace" on a running or finished trace to archive it locally.',
      ipLabel: "IP:",
      roundsCount_one: "{{count}} round",
      roundsCount_other: "{{count}} rounds",
      deleteTitle: "Delete trace entry",
    },
  },
};
