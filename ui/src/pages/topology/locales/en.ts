export default {
  topology: {
    saveTitles: {
      svg: "Save Topology Diagram (SVG)",
      png: "Save Topology Picture (PNG)",
    },
    title: "Topology",
    description: "Auto-map of what this network looks like from here — path, neighbors and LAN hosts.",
    refresh: "Refresh",
    sourceHints: {
      path: {
        label: "Path",
        okText_one: "{{count}} hop traced",
        okText_other: "{{count}} hops traced",
        hint: "Run Path Analysis to draw the route.",
      },
      neighbors: {
        label: "Switch neighbors",
        okText_one: "{{count}} neighbor",
        okText_other: "{{count}} neighbors",
        hint: "Run Switch Discovery on this port.",
      },
      lanHosts: {
        label: "LAN hosts",
        okText_one: "{{count}} host",
        okText_other: "{{count}} hosts",
        hint: "Scan the LAN below to add hosts.",
      },
    },
    lanScan: {
      cidrLabel: "LAN subnet (CIDR)",
      scanButton: "Scan LAN",
      desktopOnly: "LAN scan and live interface data are only available in the desktop app.",
    },
    legend: {
      thisHost: "This host",
      gateway: "Gateway",
      pathHop: "Path hop",
      target: "Target",
      switch: "Switch (CDP/LLDP)",
      lanHost: "LAN host",
    },
  },
};
