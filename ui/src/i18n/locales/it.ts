import type { Resource } from "./en";

const it: Resource = {
  topBar: { simpleMode: "Semplice", simpleModeTitle: "Passa alla modalità guidata" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "Strumenti di rete tutto in uno",
    advancedMode: "Avanzata",
    advancedModeTitle: "Passa alla vista avanzata",
    runCheckForIT: "Esegui un controllo per l'IT",
  },
  sidebar: { appName: "Vextorin", appTagline: "Strumenti di rete tutto in uno", navSection: "Diagnostica" },
  themeToggle: {
    ariaLabel: "Cambia tema",
    switchToLight: "Passa al tema chiaro",
    switchToDark: "Passa al tema scuro",
  },
  interfaceSelect: { ariaLabel: "Interfaccia di rete attiva", autoDetect: "Rilevamento automatico" },
  languagePicker: { ariaLabel: "Seleziona la lingua", title: "Seleziona la lingua" },
  appShell: {
    npcapTitle: "Npcap non è installato",
    npcapBody:
      "Alcune funzioni (rilevamento switch, scansione Wi-Fi, scansione della sottorete e cattura dei pacchetti) saranno limitate o disattivate. Installa Npcap per usare tutte le funzionalità.",
    npcapInstalling: "Installazione...",
    npcapInstall: "Installa Npcap",
    npcapManualDownload: "Download manuale",
  },
  copyButton: { title: "Copia", ariaLabel: "Copia negli appunti" },
  locationPermission: {
    pendingMessage: "Consenti la richiesta di accesso alla posizione appena comparsa, poi fai di nuovo clic su Scansiona.",
    mac: {
      title: "Autorizzazione alla posizione richiesta",
      body: "L'accesso alla posizione è negato. Attivalo in Impostazioni di Sistema, poi ripeti la scansione.",
      button: "Apri le impostazioni della privacy",
      note: "macOS richiede l'autorizzazione alla posizione per leggere i dettagli dei punti di accesso Wi-Fi (BSSID). La tua posizione non viene mai salvata né inviata.",
    },
    windows: {
      title: "Autorizzazione alla posizione richiesta",
      body: "L'accesso alla posizione è disattivato. Attivalo nelle Impostazioni di Windows, poi ripeti la scansione.",
      button: "Apri le impostazioni della privacy",
      note: "Windows richiede che i servizi di localizzazione siano attivi perché le app possano leggere le reti Wi-Fi vicine. La tua posizione non viene mai salvata né inviata.",
    },
    linux: {
      title: "Autorizzazione per la scansione Wi-Fi richiesta",
      body: "NetworkManager segnala privilegi insufficienti per la scansione Wi-Fi.",
      note: "Aggiungi il tuo utente al gruppo 'netdev' o concedi l'accesso tramite polkit, poi ripeti la scansione.",
    },
    unknown: {
      title: "Autorizzazione richiesta",
      body: "Questo sistema operativo richiede un'autorizzazione aggiuntiva per la scansione Wi-Fi.",
      note: "Controlla le impostazioni di privacy o di rete del sistema, poi ripeti la scansione.",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "Host o IP di destinazione",
      countLabel: "Numero",
      countHint: "Vuoto per un ping continuo",
      countInvalid: "Inserisci un numero intero da 0 a {{max}}, oppure lascia vuoto.",
      sizeInvalid: "Inserisci un numero intero di byte da 0 a {{max}}.",
      packetSizeLabel: "Dimensione pacchetto (B)",
      stopButton: "Ferma ping",
      startButton: "Avvia ping",
      outputOf: "Output del ping · {{host}}",
      initializing: "Avvio del ping...",
      unanswered: "Ancora nessuna risposta alla sonda {{seq}}",
      failed: "Impossibile eseguire il ping: {{reason}}",
      noReply: "Nessuna risposta da {{host}}: {{sent}} inviati, 0 ricevuti",
      unreachable: "{{host}} non è raggiungibile ({{from}} segnala: {{kind}}): {{sent}} inviati, 0 ricevuti",
      unreachableKinds: {
        host: "host non raggiungibile",
        net: "rete non raggiungibile",
        port: "porta non raggiungibile",
        protocol: "protocollo non raggiungibile",
      },
    },
    desktopOnly: {
      title: "Disponibile nell'app desktop",
      description:
        "Questa funzione passa dal motore dell'applicazione, quindi funziona solo nell'app desktop e non nell'anteprima del browser.",
    },
  },
  pageError: { title: "Impossibile mostrare questa pagina", retry: "Riprova" },
  pageFallback: {
    loading: "Caricamento",
  },
  hostField: {
    notAHost:
      "«{{host}}» non è un nome host né un indirizzo IP: un nome contiene solo lettere, cifre, trattini, trattini bassi e punti, senza spazi",
    zone: "«{{host}}» contiene una zona di interfaccia (%…) che questo strumento non può usare: inserisci l’indirizzo senza di essa",
  },
};

export default it;
