import type { Resource } from "./en";

const es: Resource = {
  topBar: { simpleMode: "Sencillo", simpleModeTitle: "Cambiar al modo guiado" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "Multiherramienta de red",
    advancedMode: "Avanzado",
    advancedModeTitle: "Cambiar a la vista avanzada",
    runCheckForIT: "Ejecutar una prueba para TI",
  },
  sidebar: { appName: "Vextorin", appTagline: "Multiherramienta de red", navSection: "Diagnóstico" },
  themeToggle: {
    ariaLabel: "Cambiar tema",
    switchToLight: "Cambiar a tema claro",
    switchToDark: "Cambiar a tema oscuro",
  },
  interfaceSelect: { ariaLabel: "Interfaz de red activa", autoDetect: "Detección automática" },
  languagePicker: { ariaLabel: "Seleccionar idioma", title: "Seleccionar idioma" },
  appShell: {
    npcapTitle: "Npcap no está instalado",
    npcapBody:
      "Algunas funciones (descubrimiento de switches, escaneo wifi, barrido de subred y captura de paquetes) estarán limitadas o desactivadas. Instala Npcap para disponer de todas las funciones.",
    npcapInstalling: "Instalando...",
    npcapInstall: "Instalar Npcap",
    npcapManualDownload: "Descarga manual",
  },
  copyButton: { title: "Copiar", ariaLabel: "Copiar al portapapeles" },
  locationPermission: {
    pendingMessage: "Acepta la solicitud de acceso a la ubicación que acaba de aparecer y vuelve a hacer clic en Escanear.",
    mac: {
      title: "Se requiere permiso de ubicación",
      body: "El acceso a la ubicación está denegado. Actívalo en Ajustes del Sistema y vuelve a escanear.",
      button: "Abrir ajustes de privacidad",
      note: "macOS requiere permiso de ubicación para leer los detalles de los puntos de acceso wifi (BSSID). Tu ubicación nunca se guarda ni se envía.",
    },
    windows: {
      title: "Se requiere permiso de ubicación",
      body: "El acceso a la ubicación está desactivado. Actívalo en Configuración de Windows y vuelve a escanear.",
      button: "Abrir configuración de privacidad",
      note: "Windows requiere que los servicios de ubicación estén activados para que las aplicaciones puedan leer las redes wifi cercanas. Tu ubicación nunca se guarda ni se envía.",
    },
    linux: {
      title: "Se requiere permiso para escanear wifi",
      body: "NetworkManager indica que no hay privilegios suficientes para escanear redes wifi.",
      note: "Añade tu usuario al grupo 'netdev' o concede acceso mediante polkit y vuelve a escanear.",
    },
    unknown: {
      title: "Se requiere permiso",
      body: "Este sistema operativo requiere un permiso adicional para escanear redes wifi.",
      note: "Revisa la configuración de privacidad o de red del sistema y vuelve a escanear.",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "Host o IP de destino",
      countLabel: "Cantidad",
      countHint: "Vacío para ping continuo",
      countInvalid: "Introduce un número entero de 0 a {{max}}, o déjalo vacío.",
      sizeInvalid: "Introduce un número entero de bytes de 0 a {{max}}.",
      packetSizeLabel: "Tamaño de paquete (B)",
      stopButton: "Detener ping",
      startButton: "Iniciar ping",
      outputOf: "Salida del ping · {{host}}",
      initializing: "Iniciando ping...",
      unanswered: "Aún sin respuesta a la sonda {{seq}}",
      failed: "No se pudo ejecutar el ping: {{reason}}",
      noReply: "Sin respuesta de {{host}}: {{sent}} enviados, 0 recibidos",
      unreachable: "{{host}} es inalcanzable ({{from}} informa: {{kind}}): {{sent}} enviados, 0 recibidos",
      unreachableKinds: {
        host: "host inalcanzable",
        net: "red inalcanzable",
        port: "puerto inalcanzable",
        protocol: "protocolo inalcanzable",
      },
    },
    desktopOnly: {
      title: "Disponible en la aplicación de escritorio",
      description:
        "Esta función usa el motor de la aplicación, así que solo funciona en la aplicación de escritorio y no en la vista previa del navegador.",
    },
  },
  pageError: { title: "No se puede mostrar esta página", retry: "Reintentar" },
  pageFallback: {
    loading: "Cargando",
  },
  hostField: {
    notAHost:
      "«{{host}}» no es un nombre de host ni una dirección IP: un nombre solo tiene letras, dígitos, guiones, guiones bajos y puntos, sin espacios",
    zone: "«{{host}}» lleva una zona de interfaz (%…) que esta herramienta no puede usar: escribe la dirección sin ella",
  },
};

export default es;
