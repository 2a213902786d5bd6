export default {
  beam: {
    title: "Trasmissione Vextorin",
    badgeConnections: "connessioni",
    badgeDiagnostics: "diagnostica",
    shareTab: "Condividi dati",
    receiveTab: "Ricevi dati",
    localMedium: "Sottorete locale (LAN vicina)",
    remoteMedium: "Remoto (codice WAN)",
    closeButton: "Chiudi",
    cancelButton: "Annulla",
    notInApp: "Non in esecuzione nell'app",
    share: {
      local: {
        activeTitle: "Condivisione sulla LAN attiva",
        activeDescription:
          "Invio dei pacchetti di rilevamento. I dati sono cifrati con AES-GCM; comunica il codice qui sotto al destinatario su un altro canale perché possa decifrarli.",
        stopSharing: "Interrompi condivisione",
        delivered: "Il destinatario ha ricevuto i dati. La condivisione è terminata.",
        ended: "La condivisione è terminata prima che un destinatario ricevesse i dati.",
        noAnnounce:
          "Su questa rete non si può inviare alcun annuncio (manca una route per il broadcast), quindi nessun destinatario troverebbe la condivisione. Collegati alla rete del destinatario o usa un beam remoto.",
        idleTitle: "Condividi sulla LAN",
        idleDescriptionConnections:
          "Condivide i profili di connessione della cassaforte in locale via TCP/UDP. I dati sono cifrati con AES-GCM con un codice monouso che leggi al destinatario.",
        idleDescriptionDiagnostics:
          "Condivide i grafici di analisi del percorso in locale via TCP/UDP. I dati sono cifrati con AES-GCM con un codice monouso che leggi al destinatario.",
        startButton: "Avvia trasmissione locale",
      },
      remote: {
        idleTitle: "Trasmissione remota cifrata end-to-end",
        idleDescription:
          "Genera un codice dinamico di 4 parole e cifra i dati sul tuo computer. I dati passano direttamente da un socket pubblico cieco.",
        connectButton: "Genera codice e connetti",
        preparingStatus: "Preparazione del canale cifrato...",
        waitingStatus: "Canale cifrato pronto. In attesa che il destinatario si connetta...",
        sendingStatus: "Invio dei dati cifrati...",
      },
    },
    receive: {
      local: {
        scanningLabel: "Scansione della sottorete...",
        stopScan: "Interrompi scansione",
        passcodePrompt: "Inserisci il codice AES-GCM mostrato sullo schermo del mittente per decifrare questi dati.",
        backToList: "Torna all'elenco",
        noBeamsDetected:
          "Nessuna trasmissione Vextorin attiva rilevata nelle vicinanze. Verifica che il mittente stia condividendo in locale.",
        idleTitle: "Scansiona la sottorete vicina",
        idleDescription: "Ascolta sulla porta UDP 8282 le trasmissioni Vextorin locali attive nella tua LAN.",
        scanButton: "Cerca beam nelle vicinanze",
        pullButton: "Scarica dati",
      },
      remote: {
        fetchingTitle: "Recupero del pacchetto remoto...",
        fetchingDescription: "Apertura del tunnel cieco e decifratura del pacchetto in locale.",
        enterPasscodeTitle: "Inserisci il codice di cifratura",
        enterPasscodeDescription: "Inserisci il codice di 4 parole fornito dal mittente.",
      },
    },
  },
};
