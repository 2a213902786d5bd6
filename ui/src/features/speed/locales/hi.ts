export default {
  speedtest: {
    eyebrow: "थ्रूपुट",
    title: "स्पीड टेस्ट",
    description: "निकटतम Measurement Lab सर्वर से डाउनलोड और अपलोड थ्रूपुट, लेटेंसी और री-ट्रांसमिशन मापें।",
    download: "डाउनलोड",
    upload: "अपलोड",
    start: "स्पीड टेस्ट शुरू करें",
    cancel: "रद्द करें",
    again: "फिर से टेस्ट करें",
    phase: {
      discovering: "निकटतम सर्वर खोजा जा रहा है…",
      download: "डाउनलोड मापा जा रहा है…",
      upload: "अपलोड मापा जा रहा है…",
    },
    failed: "स्पीड टेस्ट विफल",
    latency: "लेटेंसी",
    retransmission: "री-ट्रांसमिशन",
    compareTitle: "M-Lab माध्यिका की तुलना में · {{days}} दिन · {{updated}}",
    region: "तुलना क्षेत्र",
    disclosure:
      "यह Measurement Lab पर चलता है, जो जनहित का एक शोध प्लेटफ़ॉर्म है। टेस्ट के परिणाम — जिस IP पते से आप जुड़ते हैं वह भी — M-Lab के खुले डेटासेट में प्रकाशित होते हैं।",
    serverSuffix: " सर्वर: {{server}}।",
    errors: {
      locateFailed: "M-Lab की लोकेट सेवा तक नहीं पहुँच सके। कनेक्टिविटी जाँचें और फिर से कोशिश करें।",
      noMeasurements: "परीक्षण बिना कोई माप दिए पूरा हुआ — मापन सर्वरों से कनेक्शन शायद विफल रहा।",
    },
    compare: {
      median: "माध्यिका {{value}} Mbps",
      medianUnknown: "माध्यिका —",
      above: "माध्यिका का {{ratio}}×",
      below: "माध्यिका का {{percent}}%",
    },
  },
};
