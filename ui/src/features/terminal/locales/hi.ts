export default {
  terminal: {
    hostKey: {
      changed: "{{host}} की होस्ट कुंजी बदल गई — कनेक्शन अस्वीकृत (संभावित मैन-इन-द-मिडल हमला)",
      expected: "अपेक्षित {{fingerprint}}",
      received: "प्राप्त {{fingerprint}}",
      storeReset: "होस्ट कुंजी भंडार पढ़ा नहीं जा सका और रीसेट कर दिया गया — पिछली पिन की गई कुंजियाँ खो गईं",
      verify: "{{host}} पर भरोसा करने से पहले यह फ़िंगरप्रिंट जाँचें: {{fingerprint}}",
      pinFailed: "{{host}} के लिए होस्ट कुंजी पिन सहेजी नहीं जा सकी — इसे ठीक होने तक बदलाव की पहचान बंद है",
      pinned: "{{host}} के लिए होस्ट कुंजी पिन की गई — {{fingerprint}}",
    },
    importReasons: {
      notArray: "आयातित डेटा कनेक्शनों की सूची होना चाहिए",
      tooMany: "बहुत अधिक कनेक्शन (अधिकतम {{max}})",
      notString: '"{{field}}" एक स्ट्रिंग होना चाहिए',
      tooLong: '"{{field}}" {{max}} वर्णों से अधिक है',
      empty: '"{{field}}" खाली नहीं होना चाहिए',
      badPort: '"{{field}}" 1 से 65535 के बीच पूर्णांक होना चाहिए',
      notObject: "रिकॉर्ड {{index}} ऑब्जेक्ट नहीं है",
      unknownProtocol: 'रिकॉर्ड {{index}}: अज्ञात प्रोटोकॉल "{{value}}"',
      unknownAuthKind: 'रिकॉर्ड {{index}}: अज्ञात प्रमाणीकरण प्रकार "{{value}}"',
      inRecord: "रिकॉर्ड {{index}}: {{reason}}",
    },
  },
};
