export default {
  health: {
    fixLog: {
      browserOnly: "L'exécution des correctifs n'est disponible que dans l'application de bureau.",
      launched: "Lancé dans le Terminal.",
      completed: "Automatisation terminée.",
      notCompleted: "L'automatisation n'a pas abouti.",
    },
  },
};
