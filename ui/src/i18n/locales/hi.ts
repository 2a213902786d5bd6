import type { Resource } from "./en";

const hi: Resource = {
  topBar: { simpleMode: "सरल", simpleModeTitle: "गाइडेड मोड पर जाएँ" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "नेटवर्क मल्टी-टूल",
    advancedMode: "एडवांस्ड",
    advancedModeTitle: "एडवांस्ड व्यू पर जाएँ",
    runCheckForIT: "IT के लिए जाँच चलाएँ",
  },
  sidebar: { appName: "Vextorin", appTagline: "नेटवर्क मल्टी-टूल", navSection: "डायग्नोस्टिक्स" },
  themeToggle: {
    ariaLabel: "थीम बदलें",
    switchToLight: "लाइट थीम पर जाएँ",
    switchToDark: "डार्क थीम पर जाएँ",
  },
  interfaceSelect: { ariaLabel: "सक्रिय नेटवर्क इंटरफ़ेस", autoDetect: "इंटरफ़ेस अपने-आप पहचानें" },
  languagePicker: { ariaLabel: "भाषा चुनें", title: "भाषा चुनें" },
  appShell: {
    npcapTitle: "Npcap इंस्टॉल नहीं है",
    npcapBody: "कुछ सुविधाएँ (स्विच डिस्कवरी, वाई-फ़ाई स्कैन, सबनेट स्वीप और पैकेट कैप्चर) सीमित या बंद रहेंगी। सभी सुविधाओं के लिए कृपया Npcap इंस्टॉल करें।",
    npcapInstalling: "इंस्टॉल हो रहा है...",
    npcapInstall: "Npcap इंस्टॉल करें",
    npcapManualDownload: "मैन्युअल डाउनलोड",
  },
  copyButton: { title: "कॉपी करें", ariaLabel: "क्लिपबोर्ड पर कॉपी करें" },
  locationPermission: {
    pendingMessage: "अभी दिखे लोकेशन एक्सेस अनुरोध को अनुमति दें, फिर दोबारा स्कैन पर क्लिक करें।",
    mac: {
      title: "लोकेशन अनुमति आवश्यक है",
      body: "लोकेशन एक्सेस अस्वीकार है। इसे सिस्टम सेटिंग्स में चालू करें, फिर दोबारा स्कैन करें।",
      button: "प्राइवेसी सेटिंग्स खोलें",
      note: "वाई-फ़ाई एक्सेस पॉइंट का विवरण (BSSID) पढ़ने के लिए macOS को लोकेशन अनुमति चाहिए। आपकी लोकेशन न कहीं सहेजी जाती है, न कहीं भेजी जाती है।",
    },
    windows: {
      title: "लोकेशन अनुमति आवश्यक है",
      body: "लोकेशन एक्सेस बंद है। इसे Windows सेटिंग्स में चालू करें, फिर दोबारा स्कैन करें।",
      button: "प्राइवेसी सेटिंग्स खोलें",
      note: "ऐप्स आस-पास के वाई-फ़ाई नेटवर्क पढ़ सकें, इसके लिए Windows में लोकेशन सेवाएँ चालू होनी चाहिए। आपकी लोकेशन न कहीं सहेजी जाती है, न कहीं भेजी जाती है।",
    },
    linux: {
      title: "वाई-फ़ाई स्कैन की अनुमति आवश्यक है",
      body: "NetworkManager के अनुसार वाई-फ़ाई स्कैन के लिए पर्याप्त अधिकार नहीं हैं।",
      note: "अपने उपयोगकर्ता को 'netdev' समूह में जोड़ें या polkit से एक्सेस दें, फिर दोबारा स्कैन करें।",
    },
    unknown: {
      title: "अनुमति आवश्यक है",
      body: "इस ऑपरेटिंग सिस्टम में वाई-फ़ाई स्कैन के लिए अतिरिक्त अनुमति चाहिए।",
      note: "अपने सिस्टम की प्राइवेसी या नेटवर्क सेटिंग्स जाँचें, फिर दोबारा स्कैन करें।",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "लक्ष्य होस्ट या IP",
      countLabel: "संख्या",
      countHint: "लगातार चलाने के लिए खाली छोड़ें",
      countInvalid: "0 से {{max}} तक कोई पूर्ण संख्या डालें, या खाली छोड़ें।",
      sizeInvalid: "0 से {{max}} बाइट तक कोई पूर्ण संख्या डालें।",
      packetSizeLabel: "पैकेट आकार (B)",
      stopButton: "पिंग रोकें",
      startButton: "पिंग शुरू करें",
      outputOf: "पिंग टर्मिनल आउटपुट · {{host}}",
      initializing: "पिंग शुरू हो रहा है...",
      unanswered: "प्रोब {{seq}} का अभी तक कोई जवाब नहीं",
      failed: "पिंग नहीं चल सका: {{reason}}",
      noReply: "{{host}} से कोई उत्तर नहीं: {{sent}} भेजे गए, 0 प्राप्त हुए",
      unreachable: "{{host}} तक नहीं पहुँचा जा सकता ({{from}} की सूचना: {{kind}}): {{sent}} भेजे गए, 0 प्राप्त हुए",
      unreachableKinds: { host: "होस्ट तक पहुँच नहीं", net: "नेटवर्क तक पहुँच नहीं", port: "पोर्ट तक पहुँच नहीं", protocol: "प्रोटोकॉल तक पहुँच नहीं" },
    },
    desktopOnly: {
      title: "डेस्कटॉप ऐप में उपलब्ध",
      description: "यह सुविधा ऐप के बैकएंड से चलती है, इसलिए यह केवल डेस्कटॉप ऐप में काम करती है, ब्राउज़र प्रीव्यू में नहीं।",
    },
  },
  pageError: { title: "यह पेज नहीं दिखाया जा सका", retry: "फिर से कोशिश करें" },
  pageFallback: {
    loading: "लोड हो रहा है",
  },
  hostField: {
    notAHost: "“{{host}}” न तो होस्ट नाम है न IP पता: नाम में केवल अक्षर, अंक, हाइफ़न, अंडरस्कोर और बिंदु होते हैं, कोई स्पेस नहीं",
    zone: "“{{host}}” में इंटरफ़ेस ज़ोन (%…) है जिसे यह टूल उपयोग नहीं कर सकता: पता उसके बिना दर्ज करें",
  },
};

export default hi;
