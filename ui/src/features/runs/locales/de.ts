export default {
  runNote: {
    elapsed: "{{time}} vergangen",
    expected: "bis etwa {{time}}",
    seconds: "{{s}} s",
    minutes: "{{m}} min {{s}} s",
  },
  saveNote: { saved: "Gespeichert.", failed: "Nicht gespeichert: {{reason}}" },
};
