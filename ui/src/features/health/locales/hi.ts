export default {
  health: {
    fixLog: {
      browserOnly: "सुधार चलाना केवल डेस्कटॉप ऐप में उपलब्ध है।",
      launched: "टर्मिनल में शुरू किया गया।",
      completed: "ऑटोमेशन पूरा हुआ।",
      notCompleted: "ऑटोमेशन पूरा नहीं हुआ।",
    },
  },
};
