export default {
  terminal: {
    hostKey: {
      changed: "CHIAVE HOST CAMBIATA per {{host}} — connessione rifiutata (possibile attacco man-in-the-middle)",
      expected: "attesa {{fingerprint}}",
      received: "ricevuta {{fingerprint}}",
      storeReset: "l'archivio delle chiavi host era illeggibile ed è stato reimpostato — i vincoli precedenti sono persi",
      verify: "verifica questa impronta prima di fidarti di {{host}}: {{fingerprint}}",
      pinFailed:
        "impossibile salvare il vincolo della chiave host per {{host}} — il rilevamento delle modifiche è disattivato finché non viene risolto",
      pinned: "chiave host vincolata per {{host}} — {{fingerprint}}",
    },
    importReasons: {
      notArray: "I dati importati devono essere un elenco di connessioni",
      tooMany: "Troppe connessioni (max {{max}})",
      notString: '"{{field}}" deve essere una stringa',
      tooLong: '"{{field}}" supera {{max}} caratteri',
      empty: '"{{field}}" non deve essere vuoto',
      badPort: '"{{field}}" deve essere un intero tra 1 e 65535',
      notObject: "il record {{index}} non è un oggetto",
      unknownProtocol: 'record {{index}}: protocollo sconosciuto "{{value}}"',
      unknownAuthKind: 'record {{index}}: tipo di autenticazione sconosciuto "{{value}}"',
      inRecord: "record {{index}}: {{reason}}",
    },
  },
};
