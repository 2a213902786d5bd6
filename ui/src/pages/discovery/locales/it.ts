export default {
  discovery: {
    page: {
      title: "Rilevamento switch",
      description: "Vicino CDP / LLDP su questa porta",
    },
    saveTitles: {
      auditLog: "Salva il registro audit porte",
    },
    captureInterfaceLabel: "Interfaccia di cattura",
    autoDetect: "Rilevamento automatico",
    auditLog: "Registro audit",
    auditLogTitle: "Mostra o nascondi il registro audit delle porte",
    startButton: "Avvia ascolto",
    stopButton: "Ferma",
    listeningStatus: "In ascolto su {{iface}} — gli switch si annunciano ogni 30–60 s",
    listeningStatusNoIface: "In ascolto — gli switch si annunciano ogni 30–60 s",
    wifiHint:
      "Stai catturando sul Wi-Fi — CDP/LLDP compaiono solo su una porta cablata dello switch. Scegli una scheda cablata nella barra in alto per vedere i vicini.",
    noNeighborHint:
      "Ancora nessun vicino dopo un minuto. Molti switch non hanno CDP/LLDP attivi, oppure sei sull'interfaccia sbagliata — controlla l'interfaccia di cattura nella barra in alto.",
    error: {
      title: "Cattura non riuscita",
      privilegeMessage:
        "La cattura dei pacchetti avviene nel piccolo programma di supporto vextorin-capture, che ha bisogno della capacità cap_net_raw e che solo i membri del gruppo vextorin-capture possono avviare. Il pulsante qui sotto chiede la password di un amministratore, concede al programma le sue capacità e ti aggiunge al gruppo; poi esci dalla sessione e rientra. Un amministratore può anche aggiungerti con: sudo usermod -aG vextorin-capture $USER",
      grantAccess: "Consenti la cattura dei pacchetti",
      grantingAccess: "Concessione in corso...",
    },
    emptyState: {
      listeningTitle: "In ascolto dei vicini…",
      listeningDescription: "In attesa del prossimo annuncio CDP o LLDP. Di solito gli switch trasmettono ogni 30–60 secondi.",
      idleTitle: "Scopri la tua porta dello switch",
      idleDescription: "Premi Avvia per catturare i frame CDP/LLDP e scoprire lo switch, la porta e la VLAN a cui sei collegato.",
    },
    neighborCard: {
      holdtime: "holdtime {{ttl}} s",
      connectedSwitch: "Switch collegato",
      unknownDevice: "Dispositivo sconosciuto",
      portLabel: "Porta",
      vlanLabel: "VLAN",
      mgmtIpLabel: "IP di gestione",
      platformLabel: "Piattaforma",
      softwareLabel: "Software",
      portDescLabel: "Descrizione porta",
      logPortButton: "Registra dettagli porta",
      locationPlaceholder: "Presa / Posizione (es. Stanza 204)",
      saveButton: "Salva",
      cancelButton: "Annulla",
    },
    portLogger: {
      title: "Registro audit porte",
      close: "Chiudi",
      exportCsv: "Esporta CSV",
      clearAll: "Cancella tutto",
      clearTitle: "Cancella tutti gli audit registrati",
      noLoggedTitle: "Nessuna porta registrata",
      noLoggedDescription:
        "Gli switch rilevati mostreranno un pulsante «Registra porta». Cliccalo per annotare i dettagli di quella presa fisica.",
      unknownSwitch: "Switch sconosciuto",
      portLabel: "Porta:",
      vlanLabel: "VLAN:",
      ipLabel: "IP:",
      macLabel: "MAC:",
      removeTitle: "Rimuovi voce",
    },
  },
};
