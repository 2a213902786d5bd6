export default {
  discovery: {
    neighborSummary: {
      switch: "Conmutador: {{value}}",
      port: "Puerto: {{value}}",
      vlan: "VLAN: {{value}}",
      mgmtIp: "IP de gestión: {{value}}",
      platform: "Plataforma: {{value}}",
      protocol: "Protocolo: {{value}}",
      sourceMac: "MAC de origen: {{value}}",
    },
  },
};
