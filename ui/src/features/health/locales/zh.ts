export default {
  health: {
    fixLog: {
      browserOnly: "仅桌面应用可以执行修复。",
      launched: "已在终端中启动。",
      completed: "自动化已完成。",
      notCompleted: "自动化未完成。",
    },
  },
};
