export default {
  terminal: {
    hostKey: {
      changed: "HOST-SCHLÜSSEL GEÄNDERT für {{host}} — Verbindung abgelehnt (möglicher Man-in-the-Middle-Angriff)",
      expected: "erwartet {{fingerprint}}",
      received: "erhalten {{fingerprint}}",
      storeReset: "Speicher der Host-Schlüssel war unlesbar und wurde zurückgesetzt — bisherige Bindungen verloren",
      verify: "Prüfen Sie diesen Fingerabdruck, bevor Sie {{host}} vertrauen: {{fingerprint}}",
      pinFailed:
        "Bindung des Host-Schlüssels für {{host}} konnte nicht gespeichert werden — die Erkennung von Änderungen ist deaktiviert, bis dies behoben ist",
      pinned: "Host-Schlüssel für {{host}} gebunden — {{fingerprint}}",
    },
    importReasons: {
      notArray: "Importierte Daten müssen eine Liste von Verbindungen sein",
      tooMany: "Zu viele Verbindungen (höchstens {{max}})",
      notString: "„{{field}}“ muss ein Text sein",
      tooLong: "„{{field}}“ ist länger als {{max}} Zeichen",
      empty: "„{{field}}“ darf nicht leer sein",
      badPort: "„{{field}}“ muss eine ganze Zahl zwischen 1 und 65535 sein",
      notObject: "Eintrag {{index}} ist kein Objekt",
      unknownProtocol: "Eintrag {{index}}: unbekanntes Protokoll „{{value}}“",
      unknownAuthKind: "Eintrag {{index}}: unbekannte Anmeldeart „{{value}}“",
      inRecord: "Eintrag {{index}}: {{reason}}",
    },
  },
};
