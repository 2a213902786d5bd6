export default {
  discovery: {
    captureInterfaceLabel: "कैप्चर इंटरफ़ेस",
    autoDetect: "स्वतः पहचानें",
    auditLog: "ऑडिट लॉग",
    auditLogTitle: "पोर्ट ऑडिट लॉगर दिखाएँ या छिपाएँ",
    startButton: "सुनना शुरू करें",
    stopButton: "रोकें",
    listeningStatus: "{{iface}} पर सुन रहे हैं — स्विच हर 30–60 सेकंड में घोषणा करते हैं",
    listeningStatusNoIface: "सुन रहे हैं — स्विच हर 30–60 सेकंड में घोषणा करते हैं",
    wifiHint:
      "आप WiFi पर कैप्चर कर रहे हैं — CDP/LLDP केवल वायर्ड स्विच पोर्ट पर दिखते हैं। पड़ोसी देखने के लिए ऊपर की पट्टी में वायर्ड एडैप्टर चुनें।",
    noNeighborHint:
      "एक मिनट बाद भी कोई पड़ोसी नहीं मिला। कई स्विच में CDP/LLDP चालू नहीं होता, या आप गलत इंटरफ़ेस पर हो सकते हैं — ऊपर की पट्टी में कैप्चर इंटरफ़ेस जाँचें।",
    error: {
      title: "कैप्चर विफल रहा",
      privilegeMessage:
        "पैकेट कैप्चर छोटे सहायक प्रोग्राम vextorin-capture में चलता है, जिसे cap_net_raw क्षमता चाहिए। नीचे दिए बटन से इसे एक बार दें; सिस्टम आपका पासवर्ड माँगेगा।",
      grantAccess: "पैकेट कैप्चर की अनुमति दें",
      grantingAccess: "अनुमति दी जा रही है...",
    },
    emptyState: {
      listeningTitle: "पड़ोसियों की प्रतीक्षा…",
      listeningDescription:
        "अगली CDP या LLDP घोषणा की प्रतीक्षा है। स्विच आमतौर पर हर 30–60 सेकंड में प्रसारित करते हैं।",
      idleTitle: "अपना स्विच पोर्ट खोजें",
      idleDescription:
        "CDP/LLDP फ़्रेम कैप्चर करने और जिस स्विच, पोर्ट और VLAN से आप जुड़े हैं उसे जानने के लिए Start दबाएँ।",
    },
    neighborCard: {
      holdtime: "होल्डटाइम {{ttl}} से.",
      connectedSwitch: "जुड़ा हुआ स्विच",
      unknownDevice: "अज्ञात डिवाइस",
      portLabel: "पोर्ट",
      vlanLabel: "VLAN",
      mgmtIpLabel: "प्रबंधन IP",
      platformLabel: "प्लेटफ़ॉर्म",
      softwareLabel: "सॉफ़्टवेयर",
      portDescLabel: "पोर्ट विवरण",
      logPortButton: "पोर्ट विवरण दर्ज करें",
      locationPlaceholder: "आउटलेट / स्थान (जैसे कमरा 204)",
      saveButton: "सहेजें",
      cancelButton: "रद्द करें",
    },
    portLogger: {
      title: "पोर्ट ऑडिट लॉग",
      close: "बंद करें",
      exportCsv: "CSV निर्यात करें",
      clearAll: "सब मिटाएँ",
      clearTitle: "सभी दर्ज ऑडिट मिटाएँ",
      noLoggedTitle: "कोई पोर्ट दर्ज नहीं",
      noLoggedDescription:
        "खोजे गए स्विच पर \"पोर्ट दर्ज करें\" बटन दिखेगा। उस भौतिक आउटलेट का विवरण दर्ज करने के लिए उसे क्लिक करें।",
      unknownSwitch: "अज्ञात स्विच",
      portLabel: "पोर्ट:",
      vlanLabel: "VLAN:",
      ipLabel: "IP:",
      macLabel: "MAC:",
      removeTitle: "प्रविष्टि हटाएँ",
    },
  },
};
