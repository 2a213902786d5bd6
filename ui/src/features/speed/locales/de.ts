export default {
  speedtest: {
    eyebrow: "Durchsatz",
    title: "Geschwindigkeitstest",
    description: "Messen Sie Download- und Upload-Durchsatz, Latenz und Neuübertragungen gegen den nächstgelegenen Measurement-Lab-Server.",
    download: "Download",
    upload: "Upload",
    start: "Geschwindigkeitstest starten",
    cancel: "Abbrechen",
    again: "Erneut testen",
    phase: {
      discovering: "Nächstgelegener Server wird gesucht…",
      download: "Download wird gemessen…",
      upload: "Upload wird gemessen…",
    },
    failed: "Geschwindigkeitstest fehlgeschlagen",
    latency: "Latenz",
    retransmission: "Neuübertragung",
    compareTitle: "im Vergleich zum M-Lab-Median · {{days}} Tage · {{updated}}",
    region: "Vergleichsregion",
    disclosure:
      "Der Test läuft über Measurement Lab, eine gemeinnützige Forschungsplattform. Die Ergebnisse — einschließlich der IP-Adresse, von der Sie sich verbinden — werden im offenen Datensatz von M-Lab veröffentlicht.",
    serverSuffix: " Server: {{server}}.",
    errors: {
      locateFailed: "Der Standortdienst von M-Lab ist nicht erreichbar. Prüfen Sie die Verbindung und versuchen Sie es erneut.",
      noMeasurements: "Der Test endete ohne Messwerte — die Verbindung zu den Messservern ist möglicherweise fehlgeschlagen.",
    },
    compare: {
      median: "Median {{value}} Mbps",
      medianUnknown: "Median —",
      above: "{{ratio}}× Median",
      below: "{{percent}} % des Medians",
    },
  },
};
