export default {
  health: {
    fixLog: {
      browserOnly: "Fix execution is only available in the desktop app.",
      launched: "Launched in Terminal.",
      completed: "Automation completed.",
      notCompleted: "Automation did not complete.",
    },
  },
};
