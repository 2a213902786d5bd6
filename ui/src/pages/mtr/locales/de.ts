export default {
  mtr: {
    texts: {
      targetPlaceholder: "1.1.1.1 oder example.com",
      beamTitle: "Diagnosedaten übertragen",
      historyTitle: "Verlaufsbereich ein-/ausblenden",
      chartLabel: "Latenzdiagramm zum Ziel",
      traceName: "Trace nach {{target}}",
      traceNameDated: "Trace nach {{target}} ({{date}})",
      printFailed: "Drucken oder Speichern als PDF nicht möglich: {{reason}}",
      traceNotSaved:
        "„{{name}}“ konnte nicht in die gespeicherten Traces geschrieben werden und bleibt nur bis zum Schließen der App erhalten: {{reason}}",
      importedName: "Importierter Trace nach {{target}} ({{date}})",
      firewallRuleMissing: "Regel nach dem Anwenden nicht gefunden",
      firewallApplyFailed:
        "Die ICMP-Firewallregel konnte nicht angewendet werden: {{failure}}. Klicken Sie manuell auf „Firewall reparieren“.",
    },
    page: {
      title: "Pfadanalyse",
      description: "Fortlaufendes MTR — Latenz und Verlust je Hop",
    },
    saveTitles: {
      hops: "Hops der Pfadanalyse speichern (CSV)",
    },
    form: {
      targetLabel: "Zielhost oder IP",
      protocolLabel: "Protokoll",
      maxTtlLabel: "Max. TTL",
      maxTtlInvalid: "Geben Sie eine ganze Zahl von 1 bis {{max}} ein.",
    },
    buttons: { beam: "Übertragen", history: "Verlauf", stop: "Stopp", start: "Start" },
    status: { viewingHistory: "Verlauf wird angezeigt", tracing: "Verfolgung läuft", stopped: "Gestoppt", round: "Runde {{n}}" },
    toolbar: {
      saveTrace: "Trace speichern",
      beamTrace: "Trace übertragen",
      exportCsv: "Als CSV exportieren",
      exportPdf: "Als PDF exportieren",
      traceNamePlaceholder: "Name der Trace...",
      save: "Speichern",
      cancel: "Abbrechen",
    },
    historyBanner: { viewing: "Gespeicherte Trace: {{target}} (gespeichert in Runde {{round}})", close: "Verlauf schließen" },
    emptyState: {
      waitingTitle: "Warte auf die erste Runde…",
      readyTitle: "Bereit zur Verfolgung",
      waitingDescription: "Der Pfad zu Ihrem Ziel wird geprüft.",
      readyDescription: "Ziel eingeben und Start drücken, um Latenz und Verlust fortlaufend pro Hop zu messen.",
      startTrace: "Trace starten",
    },
    print: {
      reportTitle: "Bericht zur Pfadanalyse",
      targetHost: "Zielhost",
      resolvedIp: "Aufgelöste IP",
      protocol: "Protokoll",
      roundsCompleted: "Abgeschlossene Runden",
      hopByHopAnalysis: "Analyse pro Hop",
    },
    chart: {
      destinationLatency: "Latenz zum Ziel",
      lastNRounds_one: "letzte {{count}} Runde",
      lastNRounds_other: "letzte {{count}} Runden",
      historicalUnavailable: "Für geladene gespeicherte Momentaufnahmen gibt es kein Echtzeitdiagramm.",
    },
    hopTerminal: { title: "Ausgabe der Pfadanalyse" },
    firewall: {
      unixTitle: "Alle Hops ohne Antwort — Proben oder Antworten werden möglicherweise blockiert",
      unixDescription:
        "Kein Router hat geantwortet. Eine Firewall auf diesem Rechner oder unterwegs verwirft vielleicht die Proben oder die ICMP-Antworten; versuchen Sie UDP- oder TCP-Proben, die manche Netze durchlassen.",
      windowsTitle: "Alle Hops ohne Antwort — die Windows-Firewall blockiert vermutlich ICMP",
      windowsDescription:
        "Windows verwirft eingehende ICMP-Pakete „TTL abgelaufen“ standardmäßig, auch mit Administratorrechten. Klicken Sie unten, um eine Firewall-Regel hinzuzufügen, die sie erlaubt.",
      ruleAdded: "Firewall-Regel hinzugefügt — Trace erneut starten.",
      applying: "Wird angewendet…",
      fixFirewall: "Firewall reparieren",
    },
    error: {
      traceFailed: "Trace fehlgeschlagen",
      needsPrivilegePrefix: "Die Pfadanalyse benötigt Raw-Socket-Zugriff.",
      privilegeUnix:
        "Raw-Sockets brauchen die Capability CAP_NET_RAW, die Vextorin nicht hat. Versuchen Sie unten eine Trace ohne Privilegien oder UDP- bzw. TCP-Proben.",
      privilegeWindows:
        "Schließen Sie Vextorin, klicken Sie mit der rechten Maustaste darauf und wählen Sie „Als Administrator ausführen“, oder versuchen Sie unten eine Trace ohne Privilegien.",
      tryUnprivileged: "Ohne Privilegien versuchen",
      icmpRefused:
        "Dieses System verweigert ICMP ohne Privilegien: Die Linux-Einstellung net.ipv4.ping_group_range schließt Ihre Gruppe nicht ein. UDP- und TCP-Proben brauchen keine Privilegien.",
      tryUdp: "Mit UDP tracen",
      tryTcp: "Mit TCP tracen",
    },
    history: {
      title: "Trace-Verlauf",
      noSavedTitle: "Keine gespeicherten Traces",
      noSavedHint: "Mit „Trace speichern“ archivieren Sie eine laufende oder beendete Trace lokal.",
      ipLabel: "IP:",
      roundsCount_one: "{{count}} Runde",
      roundsCount_other: "{{count}} Runden",
      deleteTitle: "Trace-Eintrag löschen",
    },
  },
};
