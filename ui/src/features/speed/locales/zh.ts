export default {
  speedtest: {
    eyebrow: "吞吐量",
    title: "网速测试",
    description: "连接最近的 Measurement Lab 服务器，测量下载和上传吞吐量、延迟和重传率。",
    download: "下载",
    upload: "上传",
    start: "开始测速",
    cancel: "取消",
    again: "重新测试",
    phase: {
      discovering: "正在查找最近的服务器…",
      download: "正在测量下载…",
      upload: "正在测量上传…",
    },
    failed: "测速失败",
    latency: "延迟",
    retransmission: "重传",
    compareTitle: "对比 M-Lab 中位数 · {{days}} 天 · {{updated}}",
    region: "对比地区",
    disclosure: "测试在公益研究平台 Measurement Lab 上运行。测试结果（包括您连接所用的 IP 地址）会发布到 M-Lab 的公开数据集。",
    serverSuffix: " 服务器：{{server}}。",
    errors: {
      locateFailed: "无法连接 M-Lab 定位服务。请检查网络连接后重试。",
      noMeasurements: "测试结束但没有得到任何测量结果——与测量服务器的连接可能失败了。",
    },
    compare: {
      median: "中位数 {{value}} Mbps",
      medianUnknown: "中位数 —",
      above: "中位数的 {{ratio}}×",
      below: "中位数的 {{percent}}%",
    },
  },
};
