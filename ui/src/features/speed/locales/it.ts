export default {
  speedtest: {
    eyebrow: "Throughput",
    title: "Test di velocità",
    description: "Misura il throughput in download e upload, la latenza e le ritrasmissioni verso il server Measurement Lab più vicino.",
    download: "Download",
    upload: "Upload",
    start: "Avvia test di velocità",
    cancel: "Annulla",
    again: "Ripeti il test",
    phase: {
      discovering: "Ricerca del server più vicino…",
      download: "Misurazione del download…",
      upload: "Misurazione dell’upload…",
    },
    failed: "Test di velocità non riuscito",
    latency: "Latenza",
    retransmission: "Ritrasmissione",
    compareTitle: "rispetto alla mediana M-Lab · {{days}} giorni · {{updated}}",
    region: "Regione di confronto",
    disclosure:
      "Il test usa Measurement Lab, una piattaforma di ricerca di pubblica utilità. I risultati — incluso l’indirizzo IP da cui ti connetti — vengono pubblicati nel dataset aperto di M-Lab.",
    serverSuffix: " Server: {{server}}.",
    errors: {
      locateFailed: "Impossibile raggiungere il servizio di localizzazione di M-Lab. Controlla la connessione e riprova.",
      noMeasurements: "Il test è terminato senza produrre misurazioni — la connessione ai server di misura potrebbe non essere riuscita.",
    },
    compare: {
      median: "mediana {{value}} Mbps",
      medianUnknown: "mediana —",
      above: "{{ratio}}× la mediana",
      below: "{{percent}}% della mediana",
    },
  },
};
