export default {
  mtr: {
    form: { targetLabel: "Hôte ou IP cible", protocolLabel: "Protocole", maxTtlLabel: "TTL max.", maxTtlInvalid: "Saisissez un nombre entier de 1 à {{max}}." },
    buttons: { beam: "Beam", history: "Historique", stop: "Arrêter", start: "Démarrer" },
    status: { viewingHistory: "Historique affiché", tracing: "Traçage en cours", stopped: "Arrêté", round: "Tour {{n}}" },
    toolbar: {
      saveTrace: "Enregistrer la trace",
      beamTrace: "Envoyer la trace (Beam)",
      exportCsv: "Exporter en CSV",
      exportPdf: "Exporter en PDF",
      traceNamePlaceholder: "Nom de la trace...",
      save: "Enregistrer",
      cancel: "Annuler",
    },
    historyBanner: { viewing: "Trace archivée : {{target}} (tour enregistré {{round}})", close: "Fermer l’historique" },
    emptyState: {
      waitingTitle: "En attente du premier tour…",
      readyTitle: "Prêt à tracer",
      waitingDescription: "Sondage du chemin vers votre cible.",
      readyDescription: "Saisissez une cible et appuyez sur Démarrer pour suivre en continu la latence et les pertes saut par saut.",
      startTrace: "Lancer la trace",
    },
    print: {
      reportTitle: "Rapport d’analyse de chemin",
      targetHost: "Hôte cible",
      resolvedIp: "IP résolue",
      protocol: "Protocole",
      roundsCompleted: "Tours effectués",
      hopByHopAnalysis: "Analyse saut par saut",
    },
    chart: {
      destinationLatency: "Latence vers la destination",
      lastNRounds_one: "dernier tour ({{count}})",
      lastNRounds_other: "{{count}} derniers tours",
      historicalUnavailable: "Le graphique en temps réel n’est pas disponible pour les instantanés archivés.",
    },
    hopTerminal: { title: "Sortie de l’analyse de chemin" },
    firewall: {
      unixTitle: "Tous les sauts ont expiré — un accès aux sockets bruts est peut-être nécessaire",
      unixDescription:
        "Les sondes ICMP exigent des droits sur les sockets bruts sous macOS/Linux. Lancez Vextorin avec sudo ou accordez au programme l’accès BPF.",
      windowsTitle: "Tous les sauts ont expiré — le pare-feu Windows bloque probablement ICMP",
      windowsDescription:
        "Windows rejette par défaut les paquets ICMP « TTL dépassé » entrants, même en administrateur. Cliquez ci-dessous pour ajouter une règle de pare-feu qui les autorise.",
      ruleAdded: "Règle de pare-feu ajoutée — relancez la trace.",
      applying: "Application…",
      fixFirewall: "Corriger le pare-feu",
    },
    error: {
      traceFailed: "Échec de la trace",
      needsPrivilegePrefix: "L’analyse de chemin nécessite un accès aux sockets bruts.",
      privilegeUnix: "Lancez Vextorin avec les droits sudo (macOS/Linux), ou essayez une trace non privilégiée ci-dessous.",
      privilegeWindows:
        "Fermez Vextorin, faites un clic droit dessus et choisissez « Exécuter en tant qu’administrateur », ou essayez une trace non privilégiée ci-dessous.",
      tryUnprivileged: "Essayer sans privilèges",
    },
    history: {
      title: "Historique des traces",
      noSavedTitle: "Aucune trace enregistrée",
      noSavedHint: "Utilisez « Enregistrer la trace » sur une trace en cours ou terminée pour l’archiver localement.",
      ipLabel: "IP :",
      roundsCount_one: "{{count}} tour",
      roundsCount_other: "{{count}} tours",
      deleteTitle: "Supprimer cette trace",
    },
  },
};
