export default {
  beam: {
    title: "Vextorin-Übertragung",
    badgeConnections: "Verbindungen",
    badgeDiagnostics: "Diagnose",
    shareTab: "Daten teilen",
    receiveTab: "Daten empfangen",
    localMedium: "Lokales Subnetz (LAN in der Nähe)",
    remoteMedium: "Remote (WAN-Passcode)",
    closeButton: "Schließen",
    cancelButton: "Abbrechen",
    notInApp: "Läuft nicht in der App",
    share: {
      local: {
        activeTitle: "Freigabe im lokalen LAN aktiv",
        activeDescription:
          "Discovery-Pakete werden gesendet. Die Daten sind mit AES-GCM verschlüsselt; teilen Sie dem Empfänger den Passcode unten auf einem anderen Weg mit, damit er sie entschlüsseln kann.",
        stopSharing: "Freigabe beenden",
        delivered: "Der Empfänger hat die Daten abgerufen. Die Freigabe ist beendet.",
        ended: "Die Freigabe ist beendet, bevor ein Empfänger die Daten abgerufen hat.",
        noAnnounce:
          "In diesem Netzwerk kann keine Ankündigung gesendet werden (es gibt keine Route für Broadcasts), daher würde kein Empfänger die Freigabe finden. Verbinden Sie sich mit dem Netzwerk des Empfängers oder verwenden Sie eine Fernübertragung.",
        idleTitle: "Über das LAN teilen",
        idleDescriptionConnections:
          "Teilt Verbindungsprofile aus dem Tresor lokal über TCP/UDP. Die Daten werden mit AES-GCM und einem Einmal-Passcode verschlüsselt, den Sie dem Empfänger vorlesen.",
        idleDescriptionDiagnostics:
          "Teilt Pfadanalyse-Diagramme lokal über TCP/UDP. Die Daten werden mit AES-GCM und einem Einmal-Passcode verschlüsselt, den Sie dem Empfänger vorlesen.",
        startButton: "Lokalen Broadcast starten",
      },
      remote: {
        idleTitle: "Ende-zu-Ende-verschlüsselte Fernübertragung",
        idleDescription:
          "Erzeugt einen dynamischen Passcode aus 4 Wörtern und verschlüsselt die Daten auf Ihrem Rechner. Sie laufen direkt über einen öffentlichen blinden Socket.",
        connectButton: "Passcode erzeugen & verbinden",
        preparingStatus: "Verschlüsselter Kanal wird vorbereitet...",
        waitingStatus: "Verschlüsselter Kanal bereit. Warten auf die Verbindung des Empfängers...",
        sendingStatus: "Verschlüsselte Daten werden gesendet...",
      },
    },
    receive: {
      local: {
        scanningLabel: "Subnetz wird durchsucht...",
        stopScan: "Suche beenden",
        passcodePrompt: "Geben Sie den AES-GCM-Passcode vom Bildschirm des Absenders ein, um diese Daten zu entschlüsseln.",
        backToList: "Zurück zur Liste",
        noBeamsDetected: "Keine aktiven Vextorin-Broadcasts in der Nähe gefunden. Prüfen Sie, ob der Absender lokal teilt.",
        idleTitle: "Nahes Subnetz durchsuchen",
        idleDescription: "Lauscht auf UDP-Port 8282 nach aktiven lokalen Vextorin-Broadcasts in Ihrem LAN.",
        scanButton: "Nach Übertragungen in der Nähe suchen",
        pullButton: "Daten abrufen",
      },
      remote: {
        fetchingTitle: "Remote-Paket wird abgerufen...",
        fetchingDescription: "Blinder Tunnel wird aufgebaut, das Paket wird lokal entschlüsselt.",
        enterPasscodeTitle: "Passcode eingeben",
        enterPasscodeDescription: "Geben Sie den Passcode aus 4 Wörtern ein, den der Absender Ihnen gegeben hat.",
      },
    },
  },
};
