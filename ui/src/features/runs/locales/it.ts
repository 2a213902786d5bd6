export default {
  runNote: {
    elapsed: "{{time}} trascorsi",
    expected: "fino a circa {{time}}",
    seconds: "{{s}} s",
    minutes: "{{m}} min {{s}} s",
  },
  saveNote: { saved: "Salvato.", failed: "Non salvato: {{reason}}" },
};
