export default {
  beam: {
    title: "Transmission Vextorin",
    badgeConnections: "connexions",
    badgeDiagnostics: "diagnostics",
    shareTab: "Partager les données",
    receiveTab: "Recevoir les données",
    localMedium: "Sous-réseau local (LAN proche)",
    remoteMedium: "À distance (code WAN)",
    closeButton: "Fermer",
    cancelButton: "Annuler",
    notInApp: "Ne s'exécute pas dans l'application",
    share: {
      local: {
        activeTitle: "Partage sur le LAN actif",
        activeDescription:
          "Diffusion des paquets de découverte. Les données sont chiffrées en AES-GCM ; communiquez le code ci-dessous au destinataire par un autre canal pour qu'il puisse les déchiffrer.",
        stopSharing: "Arrêter le partage",
        delivered: "Le destinataire a récupéré les données. Le partage est terminé.",
        ended: "Le partage s'est terminé avant qu'un destinataire ne récupère les données.",
        noAnnounce:
          "Aucune annonce ne peut être envoyée sur ce réseau (il n'a pas de route pour la diffusion), donc aucun destinataire ne trouverait le partage. Connectez-vous au réseau du destinataire ou utilisez un beam distant.",
        idleTitle: "Partager sur le réseau local",
        idleDescriptionConnections:
          "Partage les profils de connexion du coffre en local via TCP/UDP. Les données sont chiffrées en AES-GCM avec un code à usage unique que vous lisez au destinataire.",
        idleDescriptionDiagnostics:
          "Partage les graphiques d'analyse de chemin en local via TCP/UDP. Les données sont chiffrées en AES-GCM avec un code à usage unique que vous lisez au destinataire.",
        startButton: "Lancer la diffusion locale",
      },
      remote: {
        idleTitle: "Transmission à distance chiffrée de bout en bout",
        idleDescription:
          "Génère un code dynamique de 4 mots et chiffre les données sur votre machine. Elles transitent directement par un socket public aveugle.",
        connectButton: "Générer le code et se connecter",
        preparingStatus: "Préparation du canal chiffré...",
        waitingStatus: "Canal chiffré prêt. En attente de la connexion du destinataire...",
        sendingStatus: "Envoi des données chiffrées...",
      },
    },
    receive: {
      local: {
        scanningLabel: "Analyse du sous-réseau...",
        stopScan: "Arrêter l'analyse",
        passcodePrompt: "Saisissez le code AES-GCM affiché sur l'écran de l'expéditeur pour déchiffrer ces données.",
        backToList: "Retour à la liste",
        noBeamsDetected: "Aucune diffusion Vextorin active détectée à proximité. Vérifiez que l'expéditeur partage en local.",
        idleTitle: "Analyser le sous-réseau proche",
        idleDescription: "Écoute sur le port UDP 8282 les diffusions Vextorin locales actives sur votre LAN.",
        scanButton: "Rechercher des beams à proximité",
        pullButton: "Récupérer les données",
      },
      remote: {
        fetchingTitle: "Récupération du paquet distant...",
        fetchingDescription: "Établissement du tunnel aveugle et déchiffrement du paquet en local.",
        enterPasscodeTitle: "Saisir le code de chiffrement",
        enterPasscodeDescription: "Saisissez le code de 4 mots fourni par l'expéditeur.",
      },
    },
  },
};
