import type { Resource } from "./en";

const fr: Resource = {
  topBar: { simpleMode: "Simple", simpleModeTitle: "Passer en mode guidé" },
  units: { bytes: "{{value}} o", kilobytes: "{{value}} Ko", megabytes: "{{value}} Mo" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "Boîte à outils réseau",
    advancedMode: "Avancé",
    advancedModeTitle: "Passer à la vue avancée",
    runCheckForIT: "Lancer un test pour le support",
  },
  sidebar: { appName: "Vextorin", appTagline: "Boîte à outils réseau", navSection: "Diagnostic" },
  themeToggle: {
    ariaLabel: "Changer de thème",
    switchToLight: "Passer au thème clair",
    switchToDark: "Passer au thème sombre",
  },
  interfaceSelect: { ariaLabel: "Interface réseau active", autoDetect: "Détection automatique" },
  languagePicker: { ariaLabel: "Choisir la langue", title: "Choisir la langue" },
  appShell: {
    npcapTitle: "Npcap n'est pas installé",
    npcapBody:
      "Certaines fonctions (découverte des commutateurs, analyse Wi-Fi, balayage de sous-réseau et capture de paquets) seront limitées ou désactivées. Installez Npcap pour profiter de toutes les fonctionnalités.",
    npcapInstalling: "Installation...",
    npcapInstall: "Installer Npcap",
    npcapManualDownload: "Téléchargement manuel",
  },
  copyButton: { title: "Copier", ariaLabel: "Copier dans le presse-papiers" },
  locationPermission: {
    pendingMessage: "Acceptez la demande d'accès à la localisation qui vient de s'afficher, puis cliquez à nouveau sur Analyser.",
    mac: {
      title: "Autorisation de localisation requise",
      body: "L'accès à la localisation est refusé. Activez-le dans les Réglages Système, puis relancez l'analyse.",
      button: "Ouvrir les réglages de confidentialité",
      note: "macOS exige l'autorisation de localisation pour lire les détails des points d'accès Wi-Fi (BSSID). Votre position n'est jamais enregistrée ni transmise.",
    },
    windows: {
      title: "Autorisation de localisation requise",
      body: "L'accès à la localisation est désactivé. Activez-le dans les Paramètres Windows, puis relancez l'analyse.",
      button: "Ouvrir les paramètres de confidentialité",
      note: "Windows exige que les services de localisation soient activés pour que les applications puissent lire les réseaux Wi-Fi à proximité. Votre position n'est jamais enregistrée ni transmise.",
    },
    linux: {
      title: "Autorisation d'analyse Wi-Fi requise",
      body: "NetworkManager signale des privilèges insuffisants pour l'analyse Wi-Fi.",
      note: "Ajoutez votre utilisateur au groupe « netdev » ou accordez l'accès via polkit, puis relancez l'analyse.",
    },
    unknown: {
      title: "Autorisation requise",
      body: "Ce système exige une autorisation supplémentaire pour l'analyse Wi-Fi.",
      note: "Vérifiez les paramètres de confidentialité ou de réseau de votre système, puis relancez l'analyse.",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "Hôte ou adresse IP cible",
      countLabel: "Nombre",
      countHint: "Vide pour un ping continu",
      countInvalid: "Saisissez un nombre entier de 0 à {{max}}, ou laissez le champ vide.",
      sizeInvalid: "Saisissez un nombre entier d'octets de 0 à {{max}}.",
      packetSizeLabel: "Taille des paquets (o)",
      stopButton: "Arrêter le ping",
      startButton: "Lancer le ping",
      outputOf: "Sortie du ping · {{host}}",
      initializing: "Initialisation du ping...",
      unanswered: "Pas encore de réponse à la sonde {{seq}}",
      failed: "Le ping n'a pas pu s'exécuter : {{reason}}",
      noReply: "Aucune réponse de {{host}} : {{sent}} envoyés, 0 reçu",
      unreachable: "{{host}} est injoignable ({{from}} signale : {{kind}}) : {{sent}} envoyés, 0 reçu",
      unreachableKinds: {
        host: "hôte injoignable",
        net: "réseau injoignable",
        port: "port injoignable",
        protocol: "protocole injoignable",
      },
    },
    desktopOnly: {
      title: "Disponible dans l'application de bureau",
      description:
        "Cette fonction passe par le moteur de l'application : elle ne fonctionne que dans l'application de bureau, pas dans l'aperçu du navigateur.",
    },
  },
  pageError: { title: "Impossible d'afficher cette page", retry: "Réessayer" },
  pageFallback: {
    loading: "Chargement",
  },
  hostField: {
    notAHost:
      "« {{host}} » n’est ni un nom d’hôte ni une adresse IP : un nom ne contient que des lettres, des chiffres, des tirets, des traits de soulignement et des points, sans espace",
    zone: "« {{host}} » porte une zone d’interface (%…) que cet outil ne peut pas utiliser : saisissez l’adresse sans elle",
  },
};

export default fr;
