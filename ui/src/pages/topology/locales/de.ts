export default {
  topology: {
    saveTitles: {
      svg: "Topologiediagramm speichern (SVG)",
      png: "Topologiebild speichern (PNG)",
    },
    title: "Topologie",
    description: "Automatische Karte, wie dieses Netz von hier aus aussieht — Pfad, Nachbarn und LAN-Hosts.",
    refresh: "Aktualisieren",
    sourceHints: {
      path: {
        label: "Pfad",
        okText_one: "{{count}} Hop verfolgt",
        okText_other: "{{count}} Hops verfolgt",
        hint: "Führen Sie die Pfadanalyse aus, um die Route zu zeichnen.",
      },
      neighbors: {
        label: "Switch-Nachbarn",
        okText_one: "{{count}} Nachbar",
        okText_other: "{{count}} Nachbarn",
        hint: "Führen Sie an diesem Port die Switch-Erkennung aus.",
      },
      lanHosts: {
        label: "LAN-Hosts",
        okText_one: "{{count}} Host",
        okText_other: "{{count}} Hosts",
        hint: "Scannen Sie unten das LAN, um Hosts hinzuzufügen.",
      },
    },
    lanScan: {
      cidrLabel: "LAN-Subnetz (CIDR)",
      scanButton: "LAN scannen",
      desktopOnly: "LAN-Scan und Live-Schnittstellendaten gibt es nur in der Desktop-App.",
    },
    legend: {
      thisHost: "Dieser Host",
      gateway: "Gateway",
      pathHop: "Pfad-Hop",
      target: "Ziel",
      switch: "Switch (CDP/LLDP)",
      lanHost: "LAN-Host",
    },
  },
};
