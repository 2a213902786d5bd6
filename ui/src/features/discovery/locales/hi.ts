export default {
  discovery: {
    neighborSummary: {
      switch: "स्विच: {{value}}",
      port: "पोर्ट: {{value}}",
      vlan: "VLAN: {{value}}",
      mgmtIp: "प्रबंधन IP: {{value}}",
      platform: "प्लेटफ़ॉर्म: {{value}}",
      protocol: "प्रोटोकॉल: {{value}}",
      sourceMac: "स्रोत MAC: {{value}}",
    },
  },
};
