export default {
  topology: {
    saveTitles: {
      svg: "टोपोलॉजी आरेख सहेजें (SVG)",
      png: "टोपोलॉजी चित्र सहेजें (PNG)",
    },
    title: "टोपोलॉजी",
    description: "यहाँ से यह नेटवर्क कैसा दिखता है इसका स्वतः नक्शा — पथ, पड़ोसी और LAN होस्ट।",
    refresh: "रीफ़्रेश करें",
    sourceHints: {
      path: {
        label: "पथ",
        okText_one: "{{count}} हॉप ट्रेस हुआ",
        okText_other: "{{count}} हॉप ट्रेस हुए",
        hint: "रूट बनाने के लिए Path Analysis चलाएँ।",
      },
      neighbors: {
        label: "स्विच पड़ोसी",
        okText_one: "{{count}} पड़ोसी",
        okText_other: "{{count}} पड़ोसी",
        hint: "इस पोर्ट पर Switch Discovery चलाएँ।",
      },
      lanHosts: {
        label: "LAN होस्ट",
        okText_one: "{{count}} होस्ट",
        okText_other: "{{count}} होस्ट",
        hint: "होस्ट जोड़ने के लिए नीचे LAN स्कैन करें।",
      },
    },
    lanScan: { cidrLabel: "LAN सबनेट (CIDR)", scanButton: "LAN स्कैन करें", desktopOnly: "LAN स्कैन और लाइव इंटरफ़ेस डेटा केवल डेस्कटॉप ऐप में उपलब्ध हैं।" },
    legend: { thisHost: "यह होस्ट", gateway: "गेटवे", pathHop: "पथ हॉप", target: "लक्ष्य", switch: "स्विच (CDP/LLDP)", lanHost: "LAN होस्ट" },
  },
};
