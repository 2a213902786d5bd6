export default {
  terminal: {
    hostKey: {
      changed: "LA CLÉ D'HÔTE A CHANGÉ pour {{host}} — connexion refusée (attaque de l'homme du milieu possible)",
      expected: "attendue {{fingerprint}}",
      received: "reçue {{fingerprint}}",
      storeReset: "le magasin des clés d'hôte était illisible et a été réinitialisé — les épinglages précédents sont perdus",
      verify: "vérifiez cette empreinte avant de faire confiance à {{host}} : {{fingerprint}}",
      pinFailed:
        "impossible d'enregistrer l'épinglage de la clé d'hôte pour {{host}} — la détection des changements est désactivée tant que ce n'est pas corrigé",
      pinned: "clé d'hôte épinglée pour {{host}} — {{fingerprint}}",
    },
    importReasons: {
      notArray: "Les données importées doivent être une liste de connexions",
      tooMany: "Trop de connexions (max. {{max}})",
      notString: "« {{field}} » doit être une chaîne",
      tooLong: "« {{field}} » dépasse {{max}} caractères",
      empty: "« {{field}} » ne doit pas être vide",
      badPort: "« {{field}} » doit être un entier entre 1 et 65535",
      notObject: "l'enregistrement {{index}} n'est pas un objet",
      unknownProtocol: "enregistrement {{index}} : protocole inconnu « {{value}} »",
      unknownAuthKind: "enregistrement {{index}} : type d'authentification inconnu « {{value}} »",
      inRecord: "enregistrement {{index}} : {{reason}}",
    },
  },
};
