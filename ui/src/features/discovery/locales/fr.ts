export default {
  discovery: {
    neighborSummary: {
      switch: "Commutateur : {{value}}",
      port: "Port : {{value}}",
      vlan: "VLAN : {{value}}",
      mgmtIp: "IP de gestion : {{value}}",
      platform: "Plateforme : {{value}}",
      protocol: "Protocole : {{value}}",
      sourceMac: "MAC source : {{value}}",
    },
  },
};
