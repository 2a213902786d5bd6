export default {
  discovery: {
    neighborSummary: {
      switch: "Switch: {{value}}",
      port: "Port: {{value}}",
      vlan: "VLAN: {{value}}",
      mgmtIp: "Mgmt IP: {{value}}",
      platform: "Platform: {{value}}",
      protocol: "Protocol: {{value}}",
      sourceMac: "Source MAC: {{value}}",
    },
  },
};
