export default {
  health: {
    fixLog: {
      browserOnly: "L'esecuzione delle correzioni è disponibile solo nell'app desktop.",
      launched: "Avviato nel Terminale.",
      completed: "Automazione completata.",
      notCompleted: "L'automazione non è stata completata.",
    },
  },
};
