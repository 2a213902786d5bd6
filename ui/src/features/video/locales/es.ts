export default {
  video: {
    page: {
      title: "Prueba de vídeo",
      description: "Preparación para videollamadas — dispositivo, red y plataformas",
    },
    saveTitles: {
      report: "Guardar el informe de comprobación de vídeo",
    },
    eyebrow: "Videoconferencia",
    title: "Preparación para videollamadas",
    description:
      "Comprueba la cámara, el micrófono, los altavoces, la ruta de red y el ancho de banda, y te dice si este equipo está listo para videollamadas.",
    runButton: "Iniciar comprobación de vídeo",
    privacyNote: "No se graba ni se sube nada: la cámara y el micrófono solo se muestrean en este dispositivo.",
    capabilities: {
      device: {
        title: "Dispositivo",
        text: "Cámara, micrófono, altavoces y margen de CPU",
      },
      network: {
        title: "Red",
        text: "Latencia, jitter, pérdida, NAT, Wi-Fi y ancho de banda",
      },
      platforms: {
        title: "Plataformas",
        text: "Accesibilidad de los principales servicios de videoconferencia",
      },
    },
    steps: {
      device: {
        label: "Probando la cámara y el micrófono",
        hint: "Concede el acceso cuando se solicite",
      },
      network: {
        label: "Sondeando la ruta de red",
        hint: "Latencia, jitter, pérdida, NAT y Wi-Fi",
      },
      bandwidth: {
        label: "Midiendo el ancho de banda",
        hint: "Es el paso más largo (~20 s)",
      },
    },
    micPrompt: "Di algo para probar el micrófono…",
    downMbps: "Bajada Mbps",
    upMbps: "Subida Mbps",
    cancel: "Cancelar",
    failedTitle: "La comprobación de vídeo falló",
    tryAgain: "Reintentar",
    copyReport: "Copiar informe",
    copied: "Copiado",
    saveMd: "Guardar .md",
    savePdf: "Guardar PDF",
    runAgain: "Repetir",
    allGood: "Todo en orden: este dispositivo y esta red parecen listos para videollamadas.",
    fixesTitle_one: "Correcciones recomendadas ({{count}})",
    fixesTitle_other: "Correcciones recomendadas ({{count}})",
    openTool: "Abrir herramienta",
    deviceTitle: "Dispositivo",
    networkTitle: "Red",
    platformsTitle: "Plataformas de videoconferencia",
    endpointsReachable: "{{reachable}}/{{total}} puntos de acceso alcanzables",
    notTested: "Sin probar",
    badges: {
      good: "Bien",
      warn: "Revisar",
      bad: "Problema",
      skip: "N/D",
    },
    verdict: {
      good: "Listo para videollamadas",
      warn: "Utilizable, con reservas",
      bad: "Probablemente tendrá problemas en las llamadas",
    },
    messages: {
      saved: "Informe guardado.",
      saveFailed: "No se pudo guardar el informe.",
      copyFailed: "No se pudo copiar al portapapeles.",
      noAudio: "La salida de audio no está disponible en este entorno.",
    },
    testSpeaker: "Probar altavoz",
    print: {
      title: "Informe de comprobación de vídeo",
      readiness: "Preparación",
      device: "Dispositivo",
      network: "Red",
      platforms: "Plataformas de videoconferencia",
      fixes: "Correcciones recomendadas",
      pills: {
        ok: "OK",
        warn: "Aviso",
        fail: "Fallo",
        none: "—",
      },
    },
  },
};
