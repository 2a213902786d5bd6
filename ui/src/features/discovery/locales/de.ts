export default {
  discovery: {
    neighborSummary: {
      switch: "Switch: {{value}}",
      port: "Port: {{value}}",
      vlan: "VLAN: {{value}}",
      mgmtIp: "Verwaltungs-IP: {{value}}",
      platform: "Plattform: {{value}}",
      protocol: "Protokoll: {{value}}",
      sourceMac: "Quell-MAC: {{value}}",
    },
  },
};
