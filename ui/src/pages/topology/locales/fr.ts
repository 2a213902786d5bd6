export default {
  topology: {
    saveTitles: {
      svg: "Enregistrer le schéma de topologie (SVG)",
      png: "Enregistrer l'image de topologie (PNG)",
    },
    title: "Topologie",
    description: "Carte automatique de ce réseau vu d'ici — chemin, voisins et hôtes du LAN.",
    refresh: "Actualiser",
    sourceHints: {
      path: {
        label: "Chemin",
        okText_one: "{{count}} saut tracé",
        okText_other: "{{count}} sauts tracés",
        hint: "Lancez l'analyse de chemin pour tracer la route.",
      },
      neighbors: {
        label: "Voisins de commutateur",
        okText_one: "{{count}} voisin",
        okText_other: "{{count}} voisins",
        hint: "Lancez la découverte de commutateur sur ce port.",
      },
      lanHosts: {
        label: "Hôtes du LAN",
        okText_one: "{{count}} hôte",
        okText_other: "{{count}} hôtes",
        hint: "Analysez le LAN ci-dessous pour ajouter des hôtes.",
      },
    },
    lanScan: {
      cidrLabel: "Sous-réseau LAN (CIDR)",
      scanButton: "Analyser le LAN",
      desktopOnly: "L'analyse du LAN et les données d'interface en direct ne sont disponibles que dans l'application de bureau.",
    },
    legend: {
      thisHost: "Cet hôte",
      gateway: "Passerelle",
      pathHop: "Saut du chemin",
      target: "Cible",
      switch: "Commutateur (CDP/LLDP)",
      lanHost: "Hôte du LAN",
    },
  },
};
