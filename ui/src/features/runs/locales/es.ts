export default {
  runNote: {
    elapsed: "{{time}} transcurridos",
    expected: "hasta unos {{time}}",
    seconds: "{{s}} s",
    minutes: "{{m}} min {{s}} s",
  },
  saveNote: { saved: "Guardado.", failed: "No guardado: {{reason}}" },
};
