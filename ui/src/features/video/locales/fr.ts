export default {
  video: {
    page: {
      title: "Test vidéo",
      description: "Prêt pour la visioconférence — appareil, réseau et plateformes",
    },
    saveTitles: {
      report: "Enregistrer le rapport de vérification vidéo",
    },
    eyebrow: "Visioconférence",
    title: "Prêt pour les appels vidéo",
    description:
      "Vérifie votre caméra, votre micro, vos haut-parleurs, le chemin réseau et le débit, puis indique si cette machine est prête pour les appels vidéo.",
    runButton: "Lancer la vérification vidéo",
    privacyNote: "Rien n’est enregistré ni envoyé : la caméra et le micro sont seulement échantillonnés sur cet appareil.",
    capabilities: {
      device: {
        title: "Appareil",
        text: "Caméra, micro, haut-parleurs et réserve de processeur",
      },
      network: {
        title: "Réseau",
        text: "Latence, gigue, pertes, NAT, Wi-Fi et débit",
      },
      platforms: {
        title: "Plateformes",
        text: "Accessibilité des principaux services de visioconférence",
      },
    },
    steps: {
      device: {
        label: "Test de la caméra et du micro",
        hint: "Autorisez l’accès lorsque c’est demandé",
      },
      network: {
        label: "Sondage du chemin réseau",
        hint: "Latence, gigue, pertes, NAT et Wi-Fi",
      },
      bandwidth: {
        label: "Mesure du débit",
        hint: "C’est l’étape la plus longue (~20 s)",
      },
    },
    micPrompt: "Dites quelque chose pour tester votre micro…",
    downMbps: "Desc. Mbit/s",
    upMbps: "Mont. Mbit/s",
    cancel: "Annuler",
    failedTitle: "Échec de la vérification vidéo",
    tryAgain: "Réessayer",
    copyReport: "Copier le rapport",
    copied: "Copié",
    saveMd: "Enregistrer .md",
    savePdf: "Enregistrer en PDF",
    runAgain: "Relancer",
    allGood: "Tout est en ordre — cet appareil et ce réseau semblent prêts pour les appels vidéo.",
    fixesTitle_one: "Corrections recommandées ({{count}})",
    fixesTitle_other: "Corrections recommandées ({{count}})",
    openTool: "Ouvrir l’outil",
    deviceTitle: "Appareil",
    networkTitle: "Réseau",
    platformsTitle: "Plateformes de visioconférence",
    endpointsReachable: "{{reachable}}/{{total}} points d’accès joignables",
    notTested: "Non testé",
    badges: {
      good: "Bon",
      warn: "À vérifier",
      bad: "Problème",
      skip: "N/A",
    },
    verdict: {
      good: "Prêt pour les appels vidéo",
      warn: "Utilisable, avec réserves",
      bad: "Risque de difficultés pendant les appels",
    },
    messages: {
      saved: "Rapport enregistré.",
      saveFailed: "Impossible d’enregistrer le rapport.",
      copyFailed: "Impossible de copier dans le presse-papiers.",
      noAudio: "La sortie audio n’est pas disponible dans cet environnement.",
    },
    testSpeaker: "Tester le haut-parleur",
    print: {
      title: "Rapport de vérification vidéo",
      readiness: "Niveau de préparation",
      device: "Appareil",
      network: "Réseau",
      platforms: "Plateformes de visioconférence",
      fixes: "Corrections recommandées",
      pills: {
        ok: "OK",
        warn: "Attention",
        fail: "Échec",
        none: "—",
      },
    },
  },
};
