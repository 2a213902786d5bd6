export default {
  discovery: {
    captureInterfaceLabel: "Capture interface",
    autoDetect: "Auto-detect",
    auditLog: "Audit Log",
    auditLogTitle: "Toggle port audit logger",
    startButton: "Start listening",
    stopButton: "Stop",
    listeningStatus: "Listening on {{iface}} — switches announce every 30–60s",
    listeningStatusNoIface: "Listening — switches announce every 30–60s",
    wifiHint:
      "You're capturing on WiFi — CDP/LLDP only appear on a wired switch port. Switch the interface in the top bar to a wired adapter to see neighbors.",
    noNeighborHint:
      "Still no neighbors after a minute. Many switches don't have CDP/LLDP enabled, or you may be on the wrong interface — check the capture interface in the top bar.",
    error: {
      title: "Capture failed",
      privilegeMessage:
        "Packet capture runs in the small helper vextorin-capture, which needs the cap_net_raw capability. Grant it once with the button below; the system asks for your password.",
      grantAccess: "Grant packet capture access",
      grantingAccess: "Granting access...",
    },
    emptyState: {
      listeningTitle: "Listening for neighbors…",
      listeningDescription:
        "Waiting for the next CDP or LLDP announcement. Switches typically broadcast every 30–60 seconds.",
      idleTitle: "Discover your switch port",
      idleDescription:
        "Press Start to capture CDP/LLDP frames and reveal the switch, port and VLAN you're plugged into.",
    },
    neighborCard: {
      holdtime: "holdtime {{ttl}}s",
      connectedSwitch: "Connected switch",
      unknownDevice: "Unknown device",
      portLabel: "Port",
      vlanLabel: "VLAN",
      mgmtIpLabel: "Mgmt IP",
      platformLabel: "Platform",
      softwareLabel: "Software",
      portDescLabel: "Port description",
      logPortButton: "Log Port Details",
      locationPlaceholder: "Outlet / Location (e.g. Room 204)",
      saveButton: "Save",
      cancelButton: "Cancel",
    },
    portLogger: {
      title: "Port Audit Log",
      close: "Close",
      exportCsv: "Export CSV",
      clearAll: "Clear All",
      clearTitle: "Clear all logged audits",
      noLoggedTitle: "No logged ports",
      noLoggedDescription:
        'Discovered switches will show a "Log Port" button. Click it to log details for that physical outlet.',
      unknownSwitch: "Unknown Switch",
      portLabel: "Port:",
      vlanLabel: "VLAN:",
      ipLabel: "IP:",
      macLabel: "Mac:",
      removeTitle: "Remove log entry",
    },
  },
};
