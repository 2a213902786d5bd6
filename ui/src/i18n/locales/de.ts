import type { Resource } from "./en";

const de: Resource = {
  topBar: { simpleMode: "Einfach", simpleModeTitle: "Zum geführten Modus wechseln" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "Netzwerk-Multitool",
    advancedMode: "Erweitert",
    advancedModeTitle: "Zur erweiterten Ansicht wechseln",
    runCheckForIT: "Prüfung für die IT starten",
  },
  sidebar: { appName: "Vextorin", appTagline: "Netzwerk-Multitool", navSection: "Diagnose" },
  themeToggle: {
    ariaLabel: "Design wechseln",
    switchToLight: "Zum hellen Design wechseln",
    switchToDark: "Zum dunklen Design wechseln",
  },
  interfaceSelect: { ariaLabel: "Aktive Netzwerkschnittstelle", autoDetect: "Automatisch erkennen" },
  languagePicker: { ariaLabel: "Sprache auswählen", title: "Sprache auswählen" },
  appShell: {
    npcapTitle: "Npcap ist nicht installiert",
    npcapBody:
      "Einige Funktionen (Switch-Erkennung, WLAN-Scan, Subnetz-Scan und Paketmitschnitt) sind eingeschränkt oder deaktiviert. Bitte installieren Sie Npcap, um den vollen Funktionsumfang zu nutzen.",
    npcapInstalling: "Wird installiert...",
    npcapInstall: "Npcap installieren",
    npcapManualDownload: "Manueller Download",
  },
  copyButton: { title: "Kopieren", ariaLabel: "In die Zwischenablage kopieren" },
  locationPermission: {
    pendingMessage: "Erlauben Sie die soeben angezeigte Anfrage zum Standortzugriff und klicken Sie dann erneut auf Scannen.",
    mac: {
      title: "Standortberechtigung erforderlich",
      body: "Der Standortzugriff wurde verweigert. Aktivieren Sie ihn in den Systemeinstellungen und scannen Sie dann erneut.",
      button: "Datenschutzeinstellungen öffnen",
      note: "macOS benötigt die Standortberechtigung, um Details zu WLAN-Zugangspunkten (BSSIDs) auszulesen. Ihr Standort wird weder gespeichert noch übertragen.",
    },
    windows: {
      title: "Standortberechtigung erforderlich",
      body: "Der Standortzugriff ist ausgeschaltet. Aktivieren Sie ihn in den Windows-Einstellungen und scannen Sie dann erneut.",
      button: "Datenschutzeinstellungen öffnen",
      note: "Windows setzt aktivierte Ortungsdienste voraus, damit Apps WLAN-Netze in der Nähe lesen können. Ihr Standort wird weder gespeichert noch übertragen.",
    },
    linux: {
      title: "Berechtigung für WLAN-Scan erforderlich",
      body: "NetworkManager meldet unzureichende Rechte für den WLAN-Scan.",
      note: "Fügen Sie Ihren Benutzer der Gruppe „netdev“ hinzu oder erteilen Sie Zugriff über polkit und scannen Sie dann erneut.",
    },
    unknown: {
      title: "Berechtigung erforderlich",
      body: "Dieses Betriebssystem benötigt für den WLAN-Scan eine zusätzliche Berechtigung.",
      note: "Prüfen Sie die Datenschutz- oder Netzwerkeinstellungen Ihres Systems und scannen Sie dann erneut.",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "Zielhost oder IP-Adresse",
      countLabel: "Anzahl",
      countHint: "Leer für Dauerbetrieb",
      countInvalid: "Geben Sie eine ganze Zahl von 0 bis {{max}} ein oder lassen Sie das Feld leer.",
      sizeInvalid: "Geben Sie eine ganze Zahl von 0 bis {{max}} Bytes ein.",
      packetSizeLabel: "Paketgröße (B)",
      stopButton: "Ping stoppen",
      startButton: "Ping starten",
      outputOf: "Ping-Ausgabe · {{host}}",
      initializing: "Ping wird gestartet...",
      unanswered: "Noch keine Antwort auf Anfrage {{seq}}",
      failed: "Ping konnte nicht ausgeführt werden: {{reason}}",
      noReply: "Keine Antwort von {{host}}: {{sent}} gesendet, 0 empfangen",
      unreachable: "{{host}} ist nicht erreichbar ({{from}} meldet: {{kind}}): {{sent}} gesendet, 0 empfangen",
      unreachableKinds: {
        host: "Host nicht erreichbar",
        net: "Netz nicht erreichbar",
        port: "Port nicht erreichbar",
        protocol: "Protokoll nicht erreichbar",
      },
    },
    desktopOnly: {
      title: "In der Desktop-App verfügbar",
      description:
        "Diese Funktion läuft über das Backend der Anwendung und steht daher nur in der Desktop-App zur Verfügung, nicht in der Browser-Vorschau.",
    },
  },
  pageError: { title: "Diese Seite kann nicht angezeigt werden", retry: "Erneut versuchen" },
  pageFallback: {
    loading: "Wird geladen",
  },
  hostField: {
    notAHost:
      "„{{host}}“ ist weder ein Hostname noch eine IP-Adresse: Ein Name enthält nur Buchstaben, Ziffern, Bindestriche, Unterstriche und Punkte, keine Leerzeichen",
    zone: "„{{host}}“ enthält eine Schnittstellenzone (%…), die dieses Werkzeug nicht verwenden kann: Geben Sie die Adresse ohne sie ein",
  },
};

export default de;
