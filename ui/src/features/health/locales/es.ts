export default {
  health: {
    fixLog: {
      browserOnly: "La ejecución de correcciones solo está disponible en la aplicación de escritorio.",
      launched: "Iniciado en la Terminal.",
      completed: "Automatización completada.",
      notCompleted: "La automatización no se completó.",
    },
  },
};
