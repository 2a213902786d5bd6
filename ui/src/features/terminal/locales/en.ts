export default {
  terminal: {
    hostKey: {
      changed: "HOST KEY CHANGED for {{host}} — refusing (possible MITM)",
      expected: "expected {{fingerprint}}",
      received: "received {{fingerprint}}",
      storeReset: "host key store was unreadable and has been reset — previous pins lost",
      verify: "verify this fingerprint before trusting {{host}}: {{fingerprint}}",
      pinFailed: "could not save the host key pin for {{host}} — change detection is disabled until this is fixed",
      pinned: "host key pinned for {{host}} — {{fingerprint}}",
    },
    importReasons: {
      notArray: "Imported data must be an array of connections",
      tooMany: "Too many connections (max {{max}})",
      notString: '"{{field}}" must be a string',
      tooLong: '"{{field}}" exceeds {{max}} characters',
      empty: '"{{field}}" must not be empty',
      badPort: '"{{field}}" must be an integer between 1 and 65535',
      notObject: "record {{index}} is not an object",
      unknownProtocol: 'record {{index}}: unknown protocol "{{value}}"',
      unknownAuthKind: 'record {{index}}: unknown authKind "{{value}}"',
      inRecord: "record {{index}}: {{reason}}",
    },
  },
};
