export default {
  topology: {
    saveTitles: {
      svg: "Salva il diagramma della topologia (SVG)",
      png: "Salva l'immagine della topologia (PNG)",
    },
    title: "Topologia",
    description: "Mappa automatica di come appare questa rete da qui — percorso, vicini e host della LAN.",
    refresh: "Aggiorna",
    sourceHints: {
      path: {
        label: "Percorso",
        okText_one: "{{count}} hop tracciato",
        okText_other: "{{count}} hop tracciati",
        hint: "Esegui l'analisi del percorso per disegnare la rotta.",
      },
      neighbors: {
        label: "Vicini dello switch",
        okText_one: "{{count}} vicino",
        okText_other: "{{count}} vicini",
        hint: "Esegui il rilevamento dello switch su questa porta.",
      },
      lanHosts: {
        label: "Host della LAN",
        okText_one: "{{count}} host",
        okText_other: "{{count}} host",
        hint: "Scansiona la LAN qui sotto per aggiungere host.",
      },
    },
    lanScan: {
      cidrLabel: "Sottorete LAN (CIDR)",
      scanButton: "Scansiona LAN",
      desktopOnly: "La scansione della LAN e i dati delle interfacce in tempo reale sono disponibili solo nell'app desktop.",
    },
    legend: {
      thisHost: "Questo host",
      gateway: "Gateway",
      pathHop: "Hop del percorso",
      target: "Destinazione",
      switch: "Switch (CDP/LLDP)",
      lanHost: "Host LAN",
    },
  },
};
