export default {
  discovery: {
    page: {
      title: "Descubrimiento de switch",
      description: "Vecino CDP / LLDP en este puerto",
    },
    saveTitles: {
      auditLog: "Guardar el registro de auditoría de puertos",
    },
    captureInterfaceLabel: "Interfaz de captura",
    autoDetect: "Detección automática",
    auditLog: "Registro de auditoría",
    auditLogTitle: "Mostrar u ocultar el registro de auditoría de puertos",
    startButton: "Empezar a escuchar",
    stopButton: "Detener",
    listeningStatus: "Escuchando en {{iface}} — los switches se anuncian cada 30–60 s",
    listeningStatusNoIface: "Escuchando — los switches se anuncian cada 30–60 s",
    wifiHint:
      "Está capturando por Wi-Fi — CDP/LLDP solo aparecen en un puerto de switch cableado. Elija un adaptador cableado en la barra superior para ver vecinos.",
    noNeighborHint:
      "Sin vecinos tras un minuto. Muchos switches no tienen CDP/LLDP activado, o quizá esté en la interfaz equivocada — revise la interfaz de captura en la barra superior.",
    error: {
      title: "La captura falló",
      privilegeMessage:
        "La captura de paquetes se ejecuta en el pequeño programa auxiliar vextorin-capture, que necesita la capacidad cap_net_raw y que solo pueden ejecutar los miembros del grupo vextorin-capture. El botón de abajo pide la contraseña de un administrador, concede sus capacidades al programa y le añade al grupo; después cierre la sesión y vuelva a entrar. Un administrador también puede añadirle con: sudo usermod -aG vextorin-capture $USER",
      grantAccess: "Permitir la captura de paquetes",
      grantingAccess: "Concediendo acceso...",
    },
    emptyState: {
      listeningTitle: "Escuchando vecinos…",
      listeningDescription: "Esperando el próximo anuncio CDP o LLDP. Los switches suelen emitir cada 30–60 segundos.",
      idleTitle: "Descubra su puerto del switch",
      idleDescription: "Pulse Empezar para capturar tramas CDP/LLDP y ver el switch, el puerto y la VLAN a los que está conectado.",
    },
    neighborCard: {
      holdtime: "tiempo de retención {{ttl}} s",
      connectedSwitch: "Switch conectado",
      unknownDevice: "Dispositivo desconocido",
      portLabel: "Puerto",
      vlanLabel: "VLAN",
      mgmtIpLabel: "IP de gestión",
      platformLabel: "Plataforma",
      softwareLabel: "Software",
      portDescLabel: "Descripción del puerto",
      logPortButton: "Registrar datos del puerto",
      locationPlaceholder: "Toma / Ubicación (p. ej. Sala 204)",
      saveButton: "Guardar",
      cancelButton: "Cancelar",
    },
    portLogger: {
      title: "Registro de auditoría de puertos",
      close: "Cerrar",
      exportCsv: "Exportar CSV",
      clearAll: "Borrar todo",
      clearTitle: "Borrar todas las auditorías registradas",
      noLoggedTitle: "No hay puertos registrados",
      noLoggedDescription:
        "Los switches descubiertos mostrarán un botón «Registrar puerto». Púlselo para anotar los datos de esa toma física.",
      unknownSwitch: "Switch desconocido",
      portLabel: "Puerto:",
      vlanLabel: "VLAN:",
      ipLabel: "IP:",
      macLabel: "MAC:",
      removeTitle: "Eliminar entrada",
    },
  },
};
