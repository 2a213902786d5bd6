export default {
  health: {
    fixLog: {
      browserOnly: "Korrekturen lassen sich nur in der Desktop-App ausführen.",
      launched: "Im Terminal gestartet.",
      completed: "Automatisierung abgeschlossen.",
      notCompleted: "Automatisierung wurde nicht abgeschlossen.",
    },
  },
};
