export default {
  beam: {
    title: "Envío Vextorin",
    badgeConnections: "conexiones",
    badgeDiagnostics: "diagnóstico",
    shareTab: "Compartir datos",
    receiveTab: "Recibir datos",
    localMedium: "Subred local (LAN cercana)",
    remoteMedium: "Remoto (código WAN)",
    closeButton: "Cerrar",
    cancelButton: "Cancelar",
    notInApp: "No se está ejecutando en la aplicación",
    share: {
      local: {
        activeTitle: "Compartición en la LAN activa",
        activeDescription:
          "Enviando paquetes de descubrimiento. Los datos están cifrados con AES-GCM; comunica el código de abajo al receptor por otro canal para que pueda descifrarlos.",
        stopSharing: "Dejar de compartir",
        delivered: "El receptor ha recibido los datos. La compartición ha terminado.",
        ended: "La compartición ha terminado antes de que ningún receptor recibiera los datos.",
        noAnnounce:
          "En esta red no se puede enviar ningún anuncio (no tiene ruta para difusión), así que ningún receptor encontraría el envío. Conéctate a la red del receptor o usa un beam remoto.",
        idleTitle: "Compartir en la LAN",
        idleDescriptionConnections:
          "Comparte los perfiles de conexión de la bóveda en local por TCP/UDP. Los datos se cifran con AES-GCM con un código de un solo uso que le lees al receptor.",
        idleDescriptionDiagnostics:
          "Comparte los gráficos de análisis de ruta en local por TCP/UDP. Los datos se cifran con AES-GCM con un código de un solo uso que le lees al receptor.",
        startButton: "Iniciar difusión local",
      },
      remote: {
        idleTitle: "Envío remoto cifrado de extremo a extremo",
        idleDescription:
          "Genera un código dinámico de 4 palabras y cifra los datos en tu equipo. Los datos viajan directamente por un socket público ciego.",
        connectButton: "Generar código y conectar",
        preparingStatus: "Preparando el canal cifrado...",
        waitingStatus: "Canal cifrado listo. Esperando a que se conecte el receptor...",
        sendingStatus: "Enviando datos cifrados...",
      },
    },
    receive: {
      local: {
        scanningLabel: "Explorando la subred...",
        stopScan: "Detener exploración",
        passcodePrompt: "Introduce el código AES-GCM que aparece en la pantalla del emisor para descifrar estos datos.",
        backToList: "Volver a la lista",
        noBeamsDetected: "No se han detectado difusiones de Vextorin activas cerca. Comprueba que el emisor esté compartiendo en local.",
        idleTitle: "Explorar la subred cercana",
        idleDescription: "Escucha en el puerto UDP 8282 las difusiones locales de Vextorin activas en tu LAN.",
        scanButton: "Buscar beams cercanos",
        pullButton: "Obtener datos",
      },
      remote: {
        fetchingTitle: "Obteniendo el paquete remoto...",
        fetchingDescription: "Estableciendo el túnel ciego y descifrando el paquete en local.",
        enterPasscodeTitle: "Introduce el código de cifrado",
        enterPasscodeDescription: "Introduce el código de 4 palabras que te ha dado el emisor.",
      },
    },
  },
};
