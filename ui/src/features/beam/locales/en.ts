export default {
  beam: {
    title: "Vextorin Beam",
    badgeConnections: "connections",
    badgeDiagnostics: "diagnostics",
    shareTab: "Share Payload",
    receiveTab: "Receive Payload",
    localMedium: "Local Subnet (Nearby LAN)",
    remoteMedium: "Remote (WAN Passcode)",
    closeButton: "Close",
    cancelButton: "Cancel",
    notInApp: "Not running in app",
    share: {
      local: {
        activeTitle: "Local LAN sharing active",
        activeDescription:
          "Broadcasting discovery packets. The payload is AES-GCM encrypted; share the passcode below with the receiver out-of-band so they can decrypt it.",
        stopSharing: "Stop Sharing",
        delivered: "The receiver pulled the payload. Sharing has ended.",
        ended: "Sharing has ended before any receiver pulled the payload.",
        noAnnounce:
          "No announcement can be sent on this network (it has no route for broadcasts), so no receiver would find the share. Connect to the receiver's network, or use a remote beam.",
        idleTitle: "Share over the LAN",
        idleDescriptionConnections:
          "Shares vault connection profiles locally over TCP/UDP. The payload is AES-GCM encrypted with a one-time passcode you read out to the receiver.",
        idleDescriptionDiagnostics:
          "Shares path analysis charts locally over TCP/UDP. The payload is AES-GCM encrypted with a one-time passcode you read out to the receiver.",
        startButton: "Start Local Broadcast",
      },
      remote: {
        idleTitle: "End-to-End Encrypted Remote Beam",
        idleDescription:
          "Generates a dynamic 4-word passcode and encrypts the payload on your machine. Data streams directly over a public blind socket.",
        connectButton: "Generate Passcode & Connect",
        preparingStatus: "Preparing encrypted channel...",
        waitingStatus: "Encrypted channel ready. Waiting for receiver to connect...",
        sendingStatus: "Sending encrypted data...",
      },
    },
    receive: {
      local: {
        scanningLabel: "Scanning Subnet...",
        stopScan: "Stop Scan",
        passcodePrompt: "Enter the AES-GCM passcode shown on the sender's screen to decrypt this payload.",
        backToList: "Back to list",
        noBeamsDetected: "No active Vextorin broadcasts detected nearby. Make sure the sender is sharing locally.",
        idleTitle: "Scan Nearby Subnet",
        idleDescription: "Listens on UDP port 8282 for active local Vextorin broadcasts on your LAN.",
        scanButton: "Scan for Nearby Beams",
        pullButton: "Pull Payload",
      },
      remote: {
        fetchingTitle: "Fetching remote package...",
        fetchingDescription: "Establishing blind tunnel and decrypting package locally.",
        enterPasscodeTitle: "Enter Encryption Passcode",
        enterPasscodeDescription: "Input the 4-word passcode provided by the sender.",
      },
    },
  },
};
