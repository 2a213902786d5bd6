export default {
  discovery: {
    page: {
      title: "Switch-Erkennung",
      description: "CDP-/LLDP-Nachbar an diesem Port",
    },
    saveTitles: {
      auditLog: "Port-Audit-Protokoll speichern",
    },
    captureInterfaceLabel: "Mitschnitt-Schnittstelle",
    autoDetect: "Automatisch erkennen",
    auditLog: "Audit-Protokoll",
    auditLogTitle: "Port-Audit-Protokoll ein- oder ausblenden",
    startButton: "Mithören starten",
    stopButton: "Stopp",
    listeningStatus: "Höre auf {{iface}} mit — Switches melden sich alle 30–60 s",
    listeningStatusNoIface: "Höre mit — Switches melden sich alle 30–60 s",
    wifiHint:
      "Sie schneiden über WLAN mit — CDP/LLDP gibt es nur an einem kabelgebundenen Switch-Port. Wählen Sie in der oberen Leiste einen kabelgebundenen Adapter, um Nachbarn zu sehen.",
    noNeighborHint:
      "Nach einer Minute noch keine Nachbarn. Viele Switches haben CDP/LLDP nicht aktiviert, oder Sie sind auf der falschen Schnittstelle — prüfen Sie die Mitschnitt-Schnittstelle in der oberen Leiste.",
    error: {
      title: "Mitschnitt fehlgeschlagen",
      privilegeMessage:
        "Der Paketmitschnitt läuft im kleinen Hilfsprogramm vextorin-capture, das die Fähigkeit cap_net_raw braucht und nur von Mitgliedern der Gruppe vextorin-capture gestartet werden darf. Die Schaltfläche unten fragt nach einem Administratorpasswort, erteilt dem Hilfsprogramm seine Fähigkeiten und nimmt Sie in die Gruppe auf; melden Sie sich danach ab und wieder an. Ein Administrator kann Sie auch so aufnehmen: sudo usermod -aG vextorin-capture $USER",
      grantAccess: "Paketmitschnitt erlauben",
      grantingAccess: "Zugriff wird erteilt...",
    },
    emptyState: {
      listeningTitle: "Warte auf Nachbarn…",
      listeningDescription: "Warte auf die nächste CDP- oder LLDP-Ankündigung. Switches senden üblicherweise alle 30–60 Sekunden.",
      idleTitle: "Finden Sie Ihren Switch-Port",
      idleDescription:
        "Drücken Sie Start, um CDP/LLDP-Frames mitzuschneiden und Switch, Port und VLAN zu sehen, an denen Sie angeschlossen sind.",
    },
    neighborCard: {
      holdtime: "Haltezeit {{ttl}} s",
      connectedSwitch: "Verbundener Switch",
      unknownDevice: "Unbekanntes Gerät",
      portLabel: "Port",
      vlanLabel: "VLAN",
      mgmtIpLabel: "Mgmt-IP",
      platformLabel: "Plattform",
      softwareLabel: "Software",
      portDescLabel: "Port-Beschreibung",
      logPortButton: "Port-Details erfassen",
      locationPlaceholder: "Dose / Standort (z. B. Raum 204)",
      saveButton: "Speichern",
      cancelButton: "Abbrechen",
    },
    portLogger: {
      title: "Port-Audit-Protokoll",
      close: "Schließen",
      exportCsv: "CSV exportieren",
      clearAll: "Alle löschen",
      clearTitle: "Alle erfassten Einträge löschen",
      noLoggedTitle: "Keine erfassten Ports",
      noLoggedDescription:
        "Gefundene Switches zeigen eine Schaltfläche „Port erfassen“. Klicken Sie darauf, um die Details dieser Netzwerkdose festzuhalten.",
      unknownSwitch: "Unbekannter Switch",
      portLabel: "Port:",
      vlanLabel: "VLAN:",
      ipLabel: "IP:",
      macLabel: "MAC:",
      removeTitle: "Eintrag entfernen",
    },
  },
};
