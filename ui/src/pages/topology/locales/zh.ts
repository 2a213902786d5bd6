export default {
  topology: {
    saveTitles: {
      svg: "保存拓扑图（SVG）",
      png: "保存拓扑图片（PNG）",
    },
    title: "拓扑",
    description: "从此处自动绘制本网络的样貌 — 路径、邻居和局域网主机。",
    refresh: "刷新",
    sourceHints: {
      path: { label: "路径", okText_one: "已追踪 {{count}} 跳", okText_other: "已追踪 {{count}} 跳", hint: "运行路径分析以绘制路由。" },
      neighbors: {
        label: "交换机邻居",
        okText_one: "{{count}} 个邻居",
        okText_other: "{{count}} 个邻居",
        hint: "在此端口上运行交换机发现。",
      },
      lanHosts: {
        label: "局域网主机",
        okText_one: "{{count}} 台主机",
        okText_other: "{{count}} 台主机",
        hint: "在下方扫描局域网以添加主机。",
      },
    },
    lanScan: { cidrLabel: "局域网子网（CIDR）", scanButton: "扫描局域网", desktopOnly: "局域网扫描和实时接口数据仅在桌面应用中可用。" },
    legend: { thisHost: "本机", gateway: "网关", pathHop: "路径跳点", target: "目标", switch: "交换机（CDP/LLDP）", lanHost: "局域网主机" },
  },
};
