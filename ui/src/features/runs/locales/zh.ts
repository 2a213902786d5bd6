export default {
  runNote: {
    elapsed: "已用 {{time}}",
    expected: "最多约 {{time}}",
    seconds: "{{s}} 秒",
    minutes: "{{m}} 分 {{s}} 秒",
  },
  saveNote: { saved: "已保存。", failed: "未保存：{{reason}}" },
};
