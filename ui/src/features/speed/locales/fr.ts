export default {
  speedtest: {
    eyebrow: "Débit",
    title: "Test de débit",
    description:
      "Mesurez le débit descendant et montant, la latence et les retransmissions avec le serveur Measurement Lab le plus proche.",
    download: "Téléchargement",
    upload: "Envoi",
    start: "Lancer le test de débit",
    cancel: "Annuler",
    again: "Tester à nouveau",
    phase: {
      discovering: "Recherche du serveur le plus proche…",
      download: "Mesure du téléchargement…",
      upload: "Mesure de l’envoi…",
    },
    failed: "Échec du test de débit",
    latency: "Latence",
    retransmission: "Retransmission",
    compareTitle: "par rapport à la médiane M-Lab · {{days}} jours · {{updated}}",
    region: "Région de comparaison",
    disclosure:
      "Le test s’appuie sur Measurement Lab, une plateforme de recherche d’intérêt public. Les résultats — y compris l’adresse IP depuis laquelle vous vous connectez — sont publiés dans le jeu de données ouvert de M-Lab.",
    serverSuffix: " Serveur : {{server}}.",
    errors: {
      locateFailed: "Impossible de joindre le service de localisation de M-Lab. Vérifiez la connexion et réessayez.",
      noMeasurements: "Le test s'est terminé sans produire de mesure — la connexion aux serveurs de mesure a peut-être échoué.",
    },
    compare: {
      median: "médiane {{value}} Mbps",
      medianUnknown: "médiane —",
      above: "{{ratio}}× la médiane",
      below: "{{percent}} % de la médiane",
    },
  },
};
