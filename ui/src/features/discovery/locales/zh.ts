export default {
  discovery: {
    neighborSummary: {
      switch: "交换机：{{value}}",
      port: "端口：{{value}}",
      vlan: "VLAN：{{value}}",
      mgmtIp: "管理 IP：{{value}}",
      platform: "平台：{{value}}",
      protocol: "协议：{{value}}",
      sourceMac: "源 MAC：{{value}}",
    },
  },
};
