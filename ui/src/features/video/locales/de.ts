export default {
  video: {
    page: {
      title: "Videocheck",
      description: "Bereitschaft für Videokonferenzen — Gerät, Netzwerk und Plattformen",
    },
    saveTitles: {
      report: "Bericht zum Videocheck speichern",
    },
    eyebrow: "Konferenzen",
    title: "Bereitschaft für Videoanrufe",
    description:
      "Prüft Kamera, Mikrofon, Lautsprecher, Netzwerkpfad und Bandbreite und sagt Ihnen, ob dieser Rechner für Videoanrufe bereit ist.",
    runButton: "Videocheck starten",
    privacyNote: "Nichts wird aufgezeichnet oder hochgeladen: Kamera und Mikrofon werden nur auf diesem Gerät kurz abgetastet.",
    capabilities: {
      device: {
        title: "Gerät",
        text: "Kamera, Mikrofon, Lautsprecher und CPU-Reserve",
      },
      network: {
        title: "Netzwerk",
        text: "Latenz, Jitter, Verlust, NAT, WLAN und Bandbreite",
      },
      platforms: {
        title: "Plattformen",
        text: "Erreichbarkeit der großen Konferenzdienste",
      },
    },
    steps: {
      device: {
        label: "Kamera und Mikrofon werden getestet",
        hint: "Zugriff erlauben, wenn Sie gefragt werden",
      },
      network: {
        label: "Netzwerkpfad wird geprüft",
        hint: "Latenz, Jitter, Verlust, NAT und WLAN",
      },
      bandwidth: {
        label: "Bandbreite wird gemessen",
        hint: "Das ist der längste Schritt (~20 s)",
      },
    },
    micPrompt: "Sagen Sie etwas, um Ihr Mikrofon zu testen…",
    downMbps: "Down Mbit/s",
    upMbps: "Up Mbit/s",
    cancel: "Abbrechen",
    failedTitle: "Videocheck fehlgeschlagen",
    tryAgain: "Erneut versuchen",
    copyReport: "Bericht kopieren",
    copied: "Kopiert",
    saveMd: "Als .md speichern",
    savePdf: "Als PDF speichern",
    runAgain: "Erneut ausführen",
    allGood: "Alles in Ordnung — dieses Gerät und Netzwerk sind bereit für Videoanrufe.",
    fixesTitle_one: "Empfohlene Korrekturen ({{count}})",
    fixesTitle_other: "Empfohlene Korrekturen ({{count}})",
    openTool: "Werkzeug öffnen",
    deviceTitle: "Gerät",
    networkTitle: "Netzwerk",
    platformsTitle: "Konferenzplattformen",
    endpointsReachable: "{{reachable}}/{{total}} Endpunkte erreichbar",
    notTested: "Nicht getestet",
    badges: {
      good: "Gut",
      warn: "Prüfen",
      bad: "Problem",
      skip: "k. A.",
    },
    verdict: {
      good: "Bereit für Videoanrufe",
      warn: "Nutzbar, mit Einschränkungen",
      bad: "Bei Anrufen wahrscheinlich problematisch",
    },
    messages: {
      saved: "Bericht gespeichert.",
      saveFailed: "Bericht konnte nicht gespeichert werden.",
      copyFailed: "Kopieren in die Zwischenablage fehlgeschlagen.",
      noAudio: "Audioausgabe ist in dieser Umgebung nicht verfügbar.",
    },
    testSpeaker: "Lautsprecher testen",
    print: {
      title: "Bericht zum Videocheck",
      readiness: "Bereitschaft",
      device: "Gerät",
      network: "Netzwerk",
      platforms: "Konferenzplattformen",
      fixes: "Empfohlene Korrekturen",
      pills: {
        ok: "OK",
        warn: "Warnung",
        fail: "Fehler",
        none: "—",
      },
    },
  },
};
