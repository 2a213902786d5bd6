const en = {
  topBar: { simpleMode: "Simple", simpleModeTitle: "Switch to guided mode" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "Network multi-tool",
    advancedMode: "Advanced",
    advancedModeTitle: "Switch to Advanced view",
    runCheckForIT: "Run a check for IT",
  },
  sidebar: { appName: "Vextorin", appTagline: "Network multi-tool", navSection: "Diagnostics" },
  themeToggle: { ariaLabel: "Toggle theme", switchToLight: "Switch to light", switchToDark: "Switch to dark" },
  interfaceSelect: { ariaLabel: "Active network interface", autoDetect: "Auto-detect interface" },
  languagePicker: { ariaLabel: "Select language", title: "Select language" },
  appShell: {
    npcapTitle: "Npcap is not installed",
    npcapBody:
      "Some features (Switch Discovery, WiFi Scan, subnet sweep, and packet capture) will be degraded or disabled. Please install Npcap to enable full functionality.",
    npcapInstalling: "Installing...",
    npcapInstall: "Install Npcap",
    npcapManualDownload: "Manual download",
  },
  copyButton: { title: "Copy", ariaLabel: "Copy to clipboard" },
  locationPermission: {
    pendingMessage: "Allow the location access request that just appeared, then click Scan again.",
    mac: {
      title: "Location permission required",
      body: "Location access is denied. Enable it in System Settings, then scan again.",
      button: "Open Privacy Settings",
      note: "macOS requires location permission to read WiFi access point details (BSSIDs). Your location is never stored or sent anywhere.",
    },
    windows: {
      title: "Location permission required",
      body: "Location access is off. Enable it in Windows Settings, then scan again.",
      button: "Open Privacy Settings",
      note: "Windows requires location services to be enabled for apps to read nearby WiFi networks. Your location is never stored or sent anywhere.",
    },
    linux: {
      title: "WiFi scan permission required",
      body: "NetworkManager reports insufficient privileges for WiFi scanning.",
      note: "Add your user to the 'netdev' group or grant polkit access, then scan again.",
    },
    unknown: {
      title: "Permission required",
      body: "This OS requires additional permission for WiFi scanning.",
      note: "Check your system privacy or network settings, then scan again.",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "Target Host or IP",
      countLabel: "Count",
      countHint: "Empty for continuous",
      countInvalid: "Enter a whole number from 0 to {{max}}, or leave it empty.",
      sizeInvalid: "Enter a whole number of bytes from 0 to {{max}}.",
      packetSizeLabel: "Packet Size (B)",
      stopButton: "Stop Ping",
      startButton: "Start Ping",
      outputOf: "Ping Terminal Output · {{host}}",
      initializing: "Initializing ping...",
      unanswered: "No answer yet for probe {{seq}}",
      failed: "Ping could not run: {{reason}}",
      noReply: "No reply from {{host}}: {{sent}} sent, 0 received",
      unreachable: "{{host}} is unreachable ({{from}} reports: {{kind}}): {{sent}} sent, 0 received",
      unreachableKinds: {
        host: "host unreachable",
        net: "network unreachable",
        port: "port unreachable",
        protocol: "protocol unreachable",
      },
    },
    desktopOnly: {
      title: "Available in the desktop app",
      description: "This feature runs through the app's back end, so it only works in the desktop app, not in the browser preview.",
    },
  },
  pageError: { title: "This page could not be shown", retry: "Try again" },
  pageFallback: {
    loading: "Loading",
  },
  hostField: {
    notAHost: "“{{host}}” is not a host name or IP address: a name has only letters, digits, hyphens, underscores and dots, with no spaces",
    zone: "“{{host}}” carries an interface zone (%…) this tool cannot use: enter the address without it",
  },
};

export type Resource = typeof en;
export default en;
