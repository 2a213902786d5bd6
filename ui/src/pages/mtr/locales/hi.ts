export default {
  mtr: {
    saveTitles: {
      hops: "पथ विश्लेषण हॉप सहेजें (CSV)",
    },
    form: {
      targetLabel: "लक्ष्य होस्ट या IP",
      protocolLabel: "प्रोटोकॉल",
      maxTtlLabel: "अधिकतम TTL",
      maxTtlInvalid: "1 से {{max}} तक कोई पूर्ण संख्या डालें।",
    },
    buttons: { beam: "Beam", history: "इतिहास", stop: "रोकें", start: "शुरू करें" },
    status: { viewingHistory: "इतिहास देखा जा रहा है", tracing: "ट्रेस हो रहा है", stopped: "रुका हुआ", round: "राउंड {{n}}" },
    toolbar: {
      saveTrace: "ट्रेस सहेजें",
      beamTrace: "ट्रेस Beam करें",
      exportCsv: "CSV निर्यात करें",
      exportPdf: "PDF निर्यात करें",
      traceNamePlaceholder: "ट्रेस का नाम...",
      save: "सहेजें",
      cancel: "रद्द करें",
    },
    historyBanner: { viewing: "सहेजा गया ट्रेस: {{target}} (दर्ज राउंड {{round}})", close: "इतिहास बंद करें" },
    emptyState: {
      waitingTitle: "पहले राउंड की प्रतीक्षा…",
      readyTitle: "ट्रेस के लिए तैयार",
      waitingDescription: "आपके लक्ष्य तक का पथ जाँचा जा रहा है।",
      readyDescription: "लक्ष्य दर्ज करें और हर हॉप की लगातार लेटेंसी और लॉस देखने के लिए शुरू करें दबाएँ।",
      startTrace: "ट्रेस शुरू करें",
    },
    print: {
      reportTitle: "पथ विश्लेषण रिपोर्ट",
      targetHost: "लक्ष्य होस्ट",
      resolvedIp: "रिज़ॉल्व किया गया IP",
      protocol: "प्रोटोकॉल",
      roundsCompleted: "पूरे हुए राउंड",
      hopByHopAnalysis: "हर हॉप का विश्लेषण",
    },
    chart: {
      destinationLatency: "गंतव्य लेटेंसी",
      lastNRounds_one: "पिछला {{count}} राउंड",
      lastNRounds_other: "पिछले {{count}} राउंड",
      historicalUnavailable: "सहेजे गए स्नैपशॉट के लिए रियल-टाइम चार्ट उपलब्ध नहीं है।",
    },
    hopTerminal: { title: "पथ विश्लेषण आउटपुट" },
    firewall: {
      unixTitle: "सभी हॉप का समय समाप्त — प्रोब या उनके जवाब रोके जा रहे हो सकते हैं",
      unixDescription:
        "किसी राउटर ने जवाब नहीं दिया। इस मशीन पर या रास्ते में कोई फ़ायरवॉल प्रोब या ICMP जवाब गिरा रहा हो सकता है; UDP या TCP प्रोब आज़माएँ, जिन्हें कुछ नेटवर्क जाने देते हैं।",
      windowsTitle: "सभी हॉप का समय समाप्त — शायद Windows Firewall ICMP रोक रहा है",
      windowsDescription:
        "Windows डिफ़ॉल्ट रूप से आने वाले ICMP TTL-exceeded पैकेट छोड़ देता है, एडमिनिस्ट्रेटर के रूप में चलाने पर भी। उन्हें अनुमति देने वाला फ़ायरवॉल नियम जोड़ने के लिए नीचे क्लिक करें।",
      ruleAdded: "फ़ायरवॉल नियम जोड़ा गया — ट्रेस फिर से चलाएँ।",
      applying: "लागू हो रहा है…",
      fixFirewall: "फ़ायरवॉल ठीक करें",
    },
    error: {
      traceFailed: "ट्रेस विफल",
      needsPrivilegePrefix: "पथ विश्लेषण को रॉ-सॉकेट एक्सेस चाहिए।",
      privilegeUnix: "रॉ सॉकेट के लिए CAP_NET_RAW क्षमता चाहिए, जो Vextorin के पास नहीं है। नीचे बिना अधिकार वाला ट्रेस, या UDP या TCP प्रोब आज़माएँ।",
      privilegeWindows: 'Vextorin बंद करें, उस पर राइट-क्लिक करके "Run as administrator" चुनें, या नीचे बिना अधिकार वाला ट्रेस आज़माएँ।',
      tryUnprivileged: "बिना अधिकार के आज़माएँ",
      icmpRefused:
        "यह सिस्टम बिना अधिकार के ICMP की अनुमति नहीं देता: Linux सेटिंग net.ipv4.ping_group_range में आपका समूह शामिल नहीं है। UDP और TCP प्रोब के लिए किसी अधिकार की ज़रूरत नहीं।",
      tryUdp: "UDP से ट्रेस करें",
      tryTcp: "TCP से ट्रेस करें",
    },
    history: {
      title: "ट्रेस इतिहास",
      noSavedTitle: "कोई सहेजा गया ट्रेस नहीं",
      noSavedHint: 'चल रहे या पूरे हुए ट्रेस को स्थानीय रूप से सहेजने के लिए "ट्रेस सहेजें" का उपयोग करें।',
      ipLabel: "IP:",
      roundsCount_one: "{{count}} राउंड",
      roundsCount_other: "{{count}} राउंड",
      deleteTitle: "ट्रेस प्रविष्टि हटाएँ",
    },
  },
};
