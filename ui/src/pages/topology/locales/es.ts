export default {
  topology: {
    saveTitles: {
      svg: "Guardar el diagrama de topología (SVG)",
      png: "Guardar la imagen de topología (PNG)",
    },
    title: "Topología",
    description: "Mapa automático de cómo se ve esta red desde aquí — ruta, vecinos y hosts de la LAN.",
    refresh: "Actualizar",
    sourceHints: {
      path: {
        label: "Ruta",
        okText_one: "{{count}} salto trazado",
        okText_other: "{{count}} saltos trazados",
        hint: "Ejecute el análisis de ruta para dibujar el recorrido.",
      },
      neighbors: {
        label: "Vecinos de switch",
        okText_one: "{{count}} vecino",
        okText_other: "{{count}} vecinos",
        hint: "Ejecute el descubrimiento de switch en este puerto.",
      },
      lanHosts: {
        label: "Hosts de la LAN",
        okText_one: "{{count}} host",
        okText_other: "{{count}} hosts",
        hint: "Escanee la LAN abajo para añadir hosts.",
      },
    },
    lanScan: {
      cidrLabel: "Subred LAN (CIDR)",
      scanButton: "Escanear LAN",
      desktopOnly: "El escaneo de la LAN y los datos de interfaz en vivo solo están disponibles en la aplicación de escritorio.",
    },
    legend: {
      thisHost: "Este host",
      gateway: "Puerta de enlace",
      pathHop: "Salto de la ruta",
      target: "Destino",
      switch: "Switch (CDP/LLDP)",
      lanHost: "Host de la LAN",
    },
  },
};
