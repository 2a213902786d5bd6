export default {
  runNote: {
    elapsed: "{{time}} बीते",
    expected: "लगभग {{time}} तक",
    seconds: "{{s}} सेकंड",
    minutes: "{{m}} मिनट {{s}} सेकंड",
  },
  saveNote: { saved: "सहेजा गया।", failed: "सहेजा नहीं गया: {{reason}}" },
};
