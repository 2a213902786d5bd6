export default {
  mtr: {
    form: { targetLabel: "Host o IP di destinazione", protocolLabel: "Protocollo", maxTtlLabel: "TTL max", maxTtlInvalid: "Inserisci un numero intero da 1 a {{max}}." },
    buttons: { beam: "Beam", history: "Cronologia", stop: "Ferma", start: "Avvia" },
    status: { viewingHistory: "Cronologia in visualizzazione", tracing: "Tracciamento in corso", stopped: "Fermato", round: "Giro {{n}}" },
    toolbar: {
      saveTrace: "Salva traccia",
      beamTrace: "Invia traccia (Beam)",
      exportCsv: "Esporta CSV",
      exportPdf: "Esporta PDF",
      traceNamePlaceholder: "Nome della traccia...",
      save: "Salva",
      cancel: "Annulla",
    },
    historyBanner: { viewing: "Traccia archiviata: {{target}} (giro registrato {{round}})", close: "Chiudi cronologia" },
    emptyState: {
      waitingTitle: "In attesa del primo giro…",
      readyTitle: "Pronto per il tracciamento",
      waitingDescription: "Analisi del percorso verso la destinazione.",
      readyDescription: "Inserisci una destinazione e premi Avvia per misurare di continuo latenza e perdita hop per hop.",
      startTrace: "Avvia traccia",
    },
    print: {
      reportTitle: "Rapporto di analisi del percorso",
      targetHost: "Host di destinazione",
      resolvedIp: "IP risolto",
      protocol: "Protocollo",
      roundsCompleted: "Giri completati",
      hopByHopAnalysis: "Analisi hop per hop",
    },
    chart: {
      destinationLatency: "Latenza verso la destinazione",
      lastNRounds_one: "ultimo giro ({{count}})",
      lastNRounds_other: "ultimi {{count}} giri",
      historicalUnavailable: "Il grafico in tempo reale non è disponibile per le istantanee archiviate.",
    },
    hopTerminal: { title: "Output dell’analisi del percorso" },
    firewall: {
      unixTitle: "Tutti gli hop sono scaduti — potrebbe servire l’accesso ai raw socket",
      unixDescription:
        "Le sonde ICMP richiedono privilegi sui raw socket in macOS/Linux. Avvia Vextorin con sudo o concedi al programma l’accesso BPF.",
      windowsTitle: "Tutti gli hop sono scaduti — probabilmente Windows Firewall blocca ICMP",
      windowsDescription:
        "Windows scarta per impostazione predefinita i pacchetti ICMP «TTL superato» in ingresso, anche come amministratore. Fai clic qui sotto per aggiungere una regola del firewall che li consente.",
      ruleAdded: "Regola del firewall aggiunta — esegui di nuovo la traccia.",
      applying: "Applicazione…",
      fixFirewall: "Correggi firewall",
    },
    error: {
      traceFailed: "Traccia non riuscita",
      needsPrivilegePrefix: "L’analisi del percorso richiede l’accesso ai raw socket.",
      privilegeUnix: "Avvia Vextorin con privilegi sudo (macOS/Linux) oppure prova qui sotto una traccia senza privilegi.",
      privilegeWindows:
        "Chiudi Vextorin, fai clic destro sull’app e scegli «Esegui come amministratore», oppure prova qui sotto una traccia senza privilegi.",
      tryUnprivileged: "Prova senza privilegi",
    },
    history: {
      title: "Cronologia tracce",
      noSavedTitle: "Nessuna traccia salvata",
      noSavedHint: "Usa «Salva traccia» su una traccia in corso o conclusa per archiviarla in locale.",
      ipLabel: "IP:",
      roundsCount_one: "{{count}} giro",
      roundsCount_other: "{{count}} giri",
      deleteTitle: "Elimina voce della traccia",
    },
  },
};
