export default {
  discovery: {
    page: {
      title: "Découverte du commutateur",
      description: "Voisin CDP / LLDP sur ce port",
    },
    saveTitles: {
      auditLog: "Enregistrer le journal d'audit des ports",
    },
    captureInterfaceLabel: "Interface de capture",
    autoDetect: "Détection automatique",
    auditLog: "Journal d'audit",
    auditLogTitle: "Afficher ou masquer le journal d'audit des ports",
    startButton: "Démarrer l'écoute",
    stopButton: "Arrêter",
    listeningStatus: "Écoute sur {{iface}} — les commutateurs s'annoncent toutes les 30 à 60 s",
    listeningStatusNoIface: "Écoute en cours — les commutateurs s'annoncent toutes les 30 à 60 s",
    wifiHint:
      "Vous capturez sur le Wi-Fi — CDP/LLDP n'apparaissent que sur un port de commutateur filaire. Choisissez une carte filaire dans la barre du haut pour voir les voisins.",
    noNeighborHint:
      "Toujours aucun voisin après une minute. Beaucoup de commutateurs n'ont pas CDP/LLDP activé, ou vous êtes peut-être sur la mauvaise interface — vérifiez l'interface de capture dans la barre du haut.",
    error: {
      title: "La capture a échoué",
      privilegeMessage:
        "La capture de paquets passe par le petit programme auxiliaire vextorin-capture, qui a besoin de la capacité cap_net_raw et que seuls les membres du groupe vextorin-capture peuvent lancer. Le bouton ci-dessous demande le mot de passe d'un administrateur, accorde ses capacités au programme et vous ajoute au groupe ; fermez ensuite votre session et rouvrez-la. Un administrateur peut aussi vous ajouter avec : sudo usermod -aG vextorin-capture $USER",
      grantAccess: "Autoriser la capture de paquets",
      grantingAccess: "Autorisation en cours...",
    },
    emptyState: {
      listeningTitle: "À l'écoute des voisins…",
      listeningDescription:
        "En attente de la prochaine annonce CDP ou LLDP. Les commutateurs émettent en général toutes les 30 à 60 secondes.",
      idleTitle: "Identifiez votre port de commutateur",
      idleDescription:
        "Appuyez sur Démarrer pour capturer les trames CDP/LLDP et découvrir le commutateur, le port et le VLAN auxquels vous êtes branché.",
    },
    neighborCard: {
      holdtime: "durée de validité {{ttl}} s",
      connectedSwitch: "Commutateur connecté",
      unknownDevice: "Appareil inconnu",
      portLabel: "Port",
      vlanLabel: "VLAN",
      mgmtIpLabel: "IP de gestion",
      platformLabel: "Plateforme",
      softwareLabel: "Logiciel",
      portDescLabel: "Description du port",
      logPortButton: "Consigner le port",
      locationPlaceholder: "Prise / Emplacement (ex. Salle 204)",
      saveButton: "Enregistrer",
      cancelButton: "Annuler",
    },
    portLogger: {
      title: "Journal d'audit des ports",
      close: "Fermer",
      exportCsv: "Exporter en CSV",
      clearAll: "Tout effacer",
      clearTitle: "Effacer tous les audits consignés",
      noLoggedTitle: "Aucun port consigné",
      noLoggedDescription:
        "Les commutateurs découverts afficheront un bouton « Consigner le port ». Cliquez dessus pour noter les détails de cette prise physique.",
      unknownSwitch: "Commutateur inconnu",
      portLabel: "Port :",
      vlanLabel: "VLAN :",
      ipLabel: "IP :",
      macLabel: "MAC :",
      removeTitle: "Supprimer l'entrée",
    },
  },
};
