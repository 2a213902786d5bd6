export default {
  discovery: {
    neighborSummary: {
      switch: "Switch: {{value}}",
      port: "Porta: {{value}}",
      vlan: "VLAN: {{value}}",
      mgmtIp: "IP di gestione: {{value}}",
      platform: "Piattaforma: {{value}}",
      protocol: "Protocollo: {{value}}",
      sourceMac: "MAC di origine: {{value}}",
    },
  },
};
