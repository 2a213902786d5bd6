export default {
  terminal: {
    hostKey: {
      changed: "LA CLAVE DE HOST HA CAMBIADO para {{host}} — conexión rechazada (posible ataque de intermediario)",
      expected: "esperada {{fingerprint}}",
      received: "recibida {{fingerprint}}",
      storeReset: "el almacén de claves de host no se podía leer y se ha restablecido — se han perdido las fijaciones anteriores",
      verify: "verifica esta huella antes de confiar en {{host}}: {{fingerprint}}",
      pinFailed:
        "no se pudo guardar la fijación de la clave de host para {{host}} — la detección de cambios está desactivada hasta que se corrija",
      pinned: "clave de host fijada para {{host}} — {{fingerprint}}",
    },
    importReasons: {
      notArray: "Los datos importados deben ser una lista de conexiones",
      tooMany: "Demasiadas conexiones (máx. {{max}})",
      notString: '"{{field}}" debe ser una cadena',
      tooLong: '"{{field}}" supera los {{max}} caracteres',
      empty: '"{{field}}" no debe estar vacío',
      badPort: '"{{field}}" debe ser un entero entre 1 y 65535',
      notObject: "el registro {{index}} no es un objeto",
      unknownProtocol: 'registro {{index}}: protocolo desconocido "{{value}}"',
      unknownAuthKind: 'registro {{index}}: tipo de autenticación desconocido "{{value}}"',
      inRecord: "registro {{index}}: {{reason}}",
    },
  },
};
