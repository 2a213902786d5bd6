export default {
  mtr: {
    texts: {
      targetPlaceholder: "1.1.1.1 o example.com",
      beamTitle: "Trasmetti la diagnostica",
      historyTitle: "Mostra o nascondi la cronologia",
      chartLabel: "Grafico della latenza verso la destinazione",
      traceName: "Traccia verso {{target}}",
      traceNameDated: "Traccia verso {{target}} ({{date}})",
      printFailed: "Impossibile stampare o salvare in PDF: {{reason}}",
      traceNotSaved: "«{{name}}» non è stata scritta nelle tracce salvate, quindi resta solo fino alla chiusura dell’app: {{reason}}",
      importedName: "Traccia importata verso {{target}} ({{date}})",
      firewallRuleMissing: "regola non trovata dopo l'applicazione",
      firewallApplyFailed:
        "Impossibile applicare la regola firewall ICMP: {{failure}}. Prova a fare clic manualmente su 'Correggi firewall'.",
    },
    page: {
      title: "Analisi del percorso",
      description: "MTR continuo — latenza e perdita per hop",
    },
    saveTitles: {
      hops: "Salva gli hop dell’analisi del percorso (CSV)",
    },
    form: {
      targetLabel: "Host o IP di destinazione",
      protocolLabel: "Protocollo",
      maxTtlLabel: "TTL max",
      maxTtlInvalid: "Inserisci un numero intero da 1 a {{max}}.",
    },
    buttons: { beam: "Trasmetti", history: "Cronologia", stop: "Ferma", start: "Avvia" },
    status: { viewingHistory: "Cronologia in visualizzazione", tracing: "Tracciamento in corso", stopped: "Fermato", round: "Giro {{n}}" },
    toolbar: {
      saveTrace: "Salva traccia",
      beamTrace: "Trasmetti traccia",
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
      unixTitle: "Tutti gli hop sono scaduti — le sonde o le risposte potrebbero essere bloccate",
      unixDescription:
        "Nessun router ha risposto. Un firewall su questo computer o lungo il percorso potrebbe scartare le sonde o le risposte ICMP; prova con sonde UDP o TCP, che alcune reti lasciano passare.",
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
      privilegeUnix:
        "I raw socket richiedono la capability CAP_NET_RAW, che Vextorin non ha. Prova qui sotto una traccia senza privilegi, oppure sonde UDP o TCP.",
      privilegeWindows:
        "Chiudi Vextorin, fai clic destro sull’app e scegli «Esegui come amministratore», oppure prova qui sotto una traccia senza privilegi.",
      tryUnprivileged: "Prova senza privilegi",
      icmpRefused:
        "Questo sistema rifiuta l’ICMP senza privilegi: l’impostazione Linux net.ipv4.ping_group_range non include il tuo gruppo. Le sonde UDP e TCP non richiedono privilegi.",
      tryUdp: "Traccia con UDP",
      tryTcp: "Traccia con TCP",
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
