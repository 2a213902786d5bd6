export default {
  mtr: {
    texts: {
      targetPlaceholder: "1.1.1.1 o example.com",
      beamTitle: "Enviar el diagnóstico",
      historyTitle: "Mostrar u ocultar el historial",
      chartLabel: "Gráfico de latencia al destino",
      traceName: "Traza a {{target}}",
      traceNameDated: "Traza a {{target}} ({{date}})",
      printFailed: "No se pudo imprimir ni guardar como PDF: {{reason}}",
      traceNotSaved:
        "«{{name}}» no se pudo escribir en las trazas guardadas, así que solo dura hasta que se cierre la aplicación: {{reason}}",
      importedName: "Traza importada a {{target}} ({{date}})",
      firewallRuleMissing: "no se encontró la regla tras aplicarla",
      firewallApplyFailed: "No se pudo aplicar la regla de firewall ICMP: {{failure}}. Prueba a pulsar 'Corregir firewall' manualmente.",
    },
    page: {
      title: "Análisis de ruta",
      description: "MTR continuo — latencia y pérdida por salto",
    },
    saveTitles: {
      hops: "Guardar los saltos del análisis de ruta (CSV)",
    },
    form: {
      targetLabel: "Host o IP de destino",
      protocolLabel: "Protocolo",
      maxTtlLabel: "TTL máx.",
      maxTtlInvalid: "Introduce un número entero de 1 a {{max}}.",
    },
    buttons: { beam: "Enviar", history: "Historial", stop: "Detener", start: "Iniciar" },
    status: { viewingHistory: "Viendo historial", tracing: "Trazando", stopped: "Detenido", round: "Ronda {{n}}" },
    toolbar: {
      saveTrace: "Guardar traza",
      beamTrace: "Enviar traza",
      exportCsv: "Exportar CSV",
      exportPdf: "Exportar PDF",
      traceNamePlaceholder: "Nombre de la traza...",
      save: "Guardar",
      cancel: "Cancelar",
    },
    historyBanner: { viewing: "Traza guardada: {{target}} (ronda registrada {{round}})", close: "Cerrar historial" },
    emptyState: {
      waitingTitle: "Esperando la primera ronda…",
      readyTitle: "Listo para trazar",
      waitingDescription: "Sondeando la ruta hacia el destino.",
      readyDescription: "Introduce un destino y pulsa Iniciar para medir de forma continua la latencia y la pérdida salto a salto.",
      startTrace: "Iniciar traza",
    },
    print: {
      reportTitle: "Informe de análisis de ruta",
      targetHost: "Host de destino",
      resolvedIp: "IP resuelta",
      protocol: "Protocolo",
      roundsCompleted: "Rondas completadas",
      hopByHopAnalysis: "Análisis salto a salto",
    },
    chart: {
      destinationLatency: "Latencia al destino",
      lastNRounds_one: "última ronda ({{count}})",
      lastNRounds_other: "últimas {{count}} rondas",
      historicalUnavailable: "El gráfico en tiempo real no está disponible para instantáneas guardadas.",
    },
    hopTerminal: { title: "Salida del análisis de ruta" },
    firewall: {
      unixTitle: "Todos los saltos agotaron el tiempo — puede que se bloqueen las sondas o sus respuestas",
      unixDescription:
        "Ningún router respondió. Un firewall en este equipo o en el camino puede descartar las sondas o las respuestas ICMP; prueba con sondas UDP o TCP, que algunas redes dejan pasar.",
      windowsTitle: "Todos los saltos agotaron el tiempo — probablemente el Firewall de Windows bloquea ICMP",
      windowsDescription:
        "Windows descarta por defecto los paquetes ICMP de «TTL excedido» entrantes, incluso como administrador. Haz clic abajo para añadir una regla de firewall que los permita.",
      ruleAdded: "Regla de firewall añadida — vuelve a ejecutar la traza.",
      applying: "Aplicando…",
      fixFirewall: "Corregir firewall",
    },
    error: {
      traceFailed: "La traza falló",
      needsPrivilegePrefix: "El análisis de ruta necesita acceso a sockets sin procesar.",
      privilegeUnix:
        "Los sockets sin procesar necesitan la capacidad CAP_NET_RAW, que Vextorin no tiene. Prueba abajo una traza sin privilegios, o sondas UDP o TCP.",
      privilegeWindows:
        "Cierra Vextorin, haz clic derecho sobre él y elige «Ejecutar como administrador», o prueba abajo una traza sin privilegios.",
      tryUnprivileged: "Probar sin privilegios",
      icmpRefused:
        "Este sistema rechaza ICMP sin privilegios: el ajuste de Linux net.ipv4.ping_group_range no incluye tu grupo. Las sondas UDP y TCP no necesitan privilegios.",
      tryUdp: "Trazar con UDP",
      tryTcp: "Trazar con TCP",
    },
    history: {
      title: "Historial de trazas",
      noSavedTitle: "No hay trazas guardadas",
      noSavedHint: "Usa «Guardar traza» en una traza en curso o terminada para archivarla localmente.",
      ipLabel: "IP:",
      roundsCount_one: "{{count}} ronda",
      roundsCount_other: "{{count}} rondas",
      deleteTitle: "Eliminar entrada de traza",
    },
  },
};
