export default {
  video: {
    page: {
      title: "Verifica video",
      description: "Pronti per le videoconferenze — dispositivo, rete e piattaforme",
    },
    saveTitles: {
      report: "Salva il rapporto della verifica video",
    },
    eyebrow: "Videoconferenze",
    title: "Pronto per le videochiamate",
    description:
      "Controlla fotocamera, microfono, altoparlanti, percorso di rete e banda, poi ti dice se questo computer è pronto per le videochiamate.",
    runButton: "Avvia verifica video",
    privacyNote: "Nulla viene registrato o caricato: fotocamera e microfono vengono solo campionati su questo dispositivo.",
    capabilities: {
      device: {
        title: "Dispositivo",
        text: "Fotocamera, microfono, altoparlanti e margine di CPU",
      },
      network: {
        title: "Rete",
        text: "Latenza, jitter, perdita, NAT, Wi-Fi e banda",
      },
      platforms: {
        title: "Piattaforme",
        text: "Raggiungibilità dei principali servizi di videoconferenza",
      },
    },
    steps: {
      device: {
        label: "Verifica di fotocamera e microfono",
        hint: "Concedi l’accesso quando richiesto",
      },
      network: {
        label: "Analisi del percorso di rete",
        hint: "Latenza, jitter, perdita, NAT e Wi-Fi",
      },
      bandwidth: {
        label: "Misurazione della banda",
        hint: "È il passaggio più lungo (~20 s)",
      },
    },
    micPrompt: "Di’ qualcosa per provare il microfono…",
    downMbps: "Down Mbps",
    upMbps: "Up Mbps",
    cancel: "Annulla",
    failedTitle: "Verifica video non riuscita",
    tryAgain: "Riprova",
    copyReport: "Copia rapporto",
    copied: "Copiato",
    saveMd: "Salva .md",
    savePdf: "Salva PDF",
    runAgain: "Ripeti",
    allGood: "È tutto a posto — questo dispositivo e questa rete sembrano pronti per le videochiamate.",
    fixesTitle_one: "Correzioni consigliate ({{count}})",
    fixesTitle_other: "Correzioni consigliate ({{count}})",
    openTool: "Apri lo strumento",
    deviceTitle: "Dispositivo",
    networkTitle: "Rete",
    platformsTitle: "Piattaforme di videoconferenza",
    endpointsReachable: "{{reachable}}/{{total}} endpoint raggiungibili",
    notTested: "Non testato",
    badges: {
      good: "Buono",
      warn: "Da verificare",
      bad: "Problema",
      skip: "N/D",
    },
    verdict: {
      good: "Pronto per le videochiamate",
      warn: "Utilizzabile, con riserva",
      bad: "Probabili difficoltà durante le chiamate",
    },
    messages: {
      saved: "Rapporto salvato.",
      saveFailed: "Impossibile salvare il rapporto.",
      copyFailed: "Impossibile copiare negli appunti.",
      noAudio: "L’uscita audio non è disponibile in questo ambiente.",
    },
    testSpeaker: "Prova altoparlante",
    print: {
      title: "Rapporto della verifica video",
      readiness: "Preparazione",
      device: "Dispositivo",
      network: "Rete",
      platforms: "Piattaforme di videoconferenza",
      fixes: "Correzioni consigliate",
      pills: {
        ok: "OK",
        warn: "Attenzione",
        fail: "Errore",
        none: "—",
      },
    },
  },
};
