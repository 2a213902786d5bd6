export default {
  runNote: {
    elapsed: "{{time}} écoulées",
    expected: "jusqu'à environ {{time}}",
    seconds: "{{s}} s",
    minutes: "{{m}} min {{s}} s",
  },
  saveNote: { saved: "Enregistré.", failed: "Non enregistré : {{reason}}" },
};
