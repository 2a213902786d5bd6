import type { Resource } from "./en";

const zh: Resource = {
  topBar: { simpleMode: "简洁", simpleModeTitle: "切换到引导模式" },
  units: { bytes: "{{value}} B", kilobytes: "{{value}} KB", megabytes: "{{value}} MB" },
  guidedShell: {
    appName: "Vextorin",
    appTagline: "网络多功能工具",
    advancedMode: "高级",
    advancedModeTitle: "切换到高级视图",
    runCheckForIT: "为 IT 运行检测",
  },
  sidebar: { appName: "Vextorin", appTagline: "网络多功能工具", navSection: "诊断" },
  themeToggle: { ariaLabel: "切换主题", switchToLight: "切换到浅色", switchToDark: "切换到深色" },
  interfaceSelect: { ariaLabel: "当前网络接口", autoDetect: "自动检测接口" },
  languagePicker: { ariaLabel: "选择语言", title: "选择语言" },
  appShell: {
    npcapTitle: "未安装 Npcap",
    npcapBody: "部分功能（交换机发现、Wi-Fi 扫描、子网扫描和抓包）将受限或不可用。请安装 Npcap 以启用全部功能。",
    npcapInstalling: "正在安装...",
    npcapInstall: "安装 Npcap",
    npcapManualDownload: "手动下载",
  },
  copyButton: { title: "复制", ariaLabel: "复制到剪贴板" },
  locationPermission: {
    pendingMessage: "请允许刚刚弹出的位置访问请求，然后再次点击“扫描”。",
    mac: {
      title: "需要位置权限",
      body: "位置访问已被拒绝。请在系统设置中开启，然后重新扫描。",
      button: "打开隐私设置",
      note: "macOS 需要位置权限才能读取 Wi-Fi 接入点详情（BSSID）。您的位置不会被存储，也不会被发送到任何地方。",
    },
    windows: {
      title: "需要位置权限",
      body: "位置访问已关闭。请在 Windows 设置中开启，然后重新扫描。",
      button: "打开隐私设置",
      note: "Windows 要求开启定位服务，应用才能读取附近的 Wi-Fi 网络。您的位置不会被存储，也不会被发送到任何地方。",
    },
    linux: {
      title: "需要 Wi-Fi 扫描权限",
      body: "NetworkManager 报告 Wi-Fi 扫描权限不足。",
      note: "请将您的用户加入“netdev”组或通过 polkit 授权，然后重新扫描。",
    },
    unknown: {
      title: "需要权限",
      body: "此操作系统需要额外权限才能进行 Wi-Fi 扫描。",
      note: "请检查系统的隐私或网络设置，然后重新扫描。",
    },
  },
  diagnostics: {
    ping: {
      targetLabel: "目标主机或 IP",
      countLabel: "次数",
      countHint: "留空则持续 ping",
      countInvalid: "请输入 0 到 {{max}} 之间的整数，或留空。",
      sizeInvalid: "请输入 0 到 {{max}} 之间的整数字节数。",
      packetSizeLabel: "数据包大小 (B)",
      stopButton: "停止 Ping",
      startButton: "开始 Ping",
      outputOf: "Ping 终端输出 · {{host}}",
      initializing: "正在初始化 ping...",
      unanswered: "探测 {{seq}} 尚无应答",
      failed: "ping 无法运行：{{reason}}",
      noReply: "{{host}} 无应答：已发送 {{sent}} 个，收到 0 个",
      unreachable: "{{host}} 不可达（{{from}} 报告：{{kind}}）：已发送 {{sent}} 个，收到 0 个",
      unreachableKinds: { host: "主机不可达", net: "网络不可达", port: "端口不可达", protocol: "协议不可达" },
    },
    desktopOnly: {
      title: "仅在桌面应用中可用",
      description: "此功能依赖应用的后端，因此只能在桌面应用中使用，浏览器预览中不可用。",
    },
  },
  pageError: { title: "无法显示此页面", retry: "重试" },
  pageFallback: {
    loading: "正在加载",
  },
  hostField: {
    notAHost: "“{{host}}”既不是主机名也不是 IP 地址：名称只能包含字母、数字、连字符、下划线和点，不能有空格",
    zone: "“{{host}}”带有本工具无法使用的接口区域（%…）：请输入不带区域的地址",
  },
};

export default zh;
