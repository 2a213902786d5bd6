export default {
  runNote: {
    elapsed: "{{time}} elapsed",
    expected: "up to about {{time}}",
    seconds: "{{s}} s",
    minutes: "{{m}} min {{s}} s",
  },
  saveNote: { saved: "Saved.", failed: "Not saved: {{reason}}" },
};
