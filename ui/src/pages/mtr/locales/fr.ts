export default {
  mtr: {
    texts: {
      targetPlaceholder: "1.1.1.1 ou example.com",
      beamTitle: "Transmettre les diagnostics",
      historyTitle: "Afficher ou masquer l'historique",
      chartLabel: "Graphique de latence vers la destination",
      traceName: "Trace vers {{target}}",
      traceNameDated: "Trace vers {{target}} ({{date}})",
      printFailed: "Impossible d’imprimer ou d’enregistrer en PDF : {{reason}}",
      traceNotSaved:
        "« {{name}} » n’a pas pu être écrite dans les traces enregistrées ; elle ne durera que jusqu’à la fermeture de l’application : {{reason}}",
      importedName: "Trace importée vers {{target}} ({{date}})",
      firewallRuleMissing: "règle introuvable après application",
      firewallApplyFailed:
        "Impossible d'appliquer la règle de pare-feu ICMP : {{failure}}. Essayez de cliquer vous-même sur « Corriger le pare-feu ».",
    },
    page: {
      title: "Analyse du chemin",
      description: "MTR continu — latence et perte par saut",
    },
    saveTitles: {
      hops: "Enregistrer les sauts de l’analyse de chemin (CSV)",
    },
    form: {
      targetLabel: "Hôte ou IP cible",
      protocolLabel: "Protocole",
      maxTtlLabel: "TTL max.",
      maxTtlInvalid: "Saisissez un nombre entier de 1 à {{max}}.",
    },
    buttons: { beam: "Transmettre", history: "Historique", stop: "Arrêter", start: "Démarrer" },
    status: { viewingHistory: "Historique affiché", tracing: "Traçage en cours", stopped: "Arrêté", round: "Tour {{n}}" },
    toolbar: {
      saveTrace: "Enregistrer la trace",
      beamTrace: "Transmettre la trace",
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
      unixTitle: "Tous les sauts ont expiré — les sondes ou leurs réponses sont peut-être bloquées",
      unixDescription:
        "Aucun routeur n’a répondu. Un pare-feu sur cette machine ou sur le chemin rejette peut-être les sondes ou les réponses ICMP ; essayez des sondes UDP ou TCP, que certains réseaux laissent passer.",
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
      privilegeUnix:
        "Les sockets bruts exigent la capacité CAP_NET_RAW, que Vextorin n’a pas. Essayez ci-dessous une trace non privilégiée, ou des sondes UDP ou TCP.",
      privilegeWindows:
        "Fermez Vextorin, faites un clic droit dessus et choisissez « Exécuter en tant qu’administrateur », ou essayez une trace non privilégiée ci-dessous.",
      tryUnprivileged: "Essayer sans privilèges",
      icmpRefused:
        "Ce système refuse l’ICMP non privilégié : le réglage Linux net.ipv4.ping_group_range n’inclut pas votre groupe. Les sondes UDP et TCP ne demandent aucun privilège.",
      tryUdp: "Tracer en UDP",
      tryTcp: "Tracer en TCP",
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
