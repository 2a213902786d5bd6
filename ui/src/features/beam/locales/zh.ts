export default {
  beam: {
    title: "Vextorin Beam",
    badgeConnections: "连接",
    badgeDiagnostics: "诊断",
    shareTab: "共享数据",
    receiveTab: "接收数据",
    localMedium: "本地子网（附近局域网）",
    remoteMedium: "远程（WAN 口令）",
    closeButton: "关闭",
    cancelButton: "取消",
    notInApp: "未在应用中运行",
    share: {
      local: {
        activeTitle: "局域网共享已开启",
        activeDescription: "正在广播发现数据包。数据已使用 AES-GCM 加密；请通过其他途径把下面的口令告诉接收方，以便其解密。",
        stopSharing: "停止共享",
        noAnnounce: "此网络无法发送通告（没有广播路由），因此接收方无法找到此共享。请连接到接收方所在的网络，或使用远程传送。",
        idleTitle: "离线子网广播",
        idleDescriptionConnections:
          "通过 TCP/UDP 在本地共享保险库中的连接配置。数据使用 AES-GCM 加密，口令为一次性口令，由你念给接收方。",
        idleDescriptionDiagnostics:
          "通过 TCP/UDP 在本地共享路径分析图表。数据使用 AES-GCM 加密，口令为一次性口令，由你念给接收方。",
        startButton: "开始本地广播",
      },
      remote: {
        idleTitle: "端到端加密的远程 Beam",
        idleDescription: "生成一个由 4 个单词组成的动态口令，并在本机加密数据。数据直接经由公共盲中继套接字传输。",
        connectButton: "生成口令并连接",
        preparingStatus: "正在准备加密通道...",
        waitingStatus: "加密通道已就绪，正在等待接收方连接...",
        sendingStatus: "正在发送加密数据...",
      },
    },
    receive: {
      local: {
        scanningLabel: "正在扫描子网...",
        stopScan: "停止扫描",
        passcodePrompt: "输入发送方屏幕上显示的 AES-GCM 口令以解密此数据。",
        backToList: "返回列表",
        noBeamsDetected: "附近未发现正在广播的 Vextorin。请确认发送方正在本地共享。",
        idleTitle: "扫描附近子网",
        idleDescription: "在 UDP 端口 8282 上监听局域网内正在进行的本地 Vextorin 广播。",
        scanButton: "扫描附近的 Beam",
        pullButton: "拉取数据",
      },
      remote: {
        fetchingTitle: "正在获取远程数据包...",
        fetchingDescription: "正在建立盲隧道并在本地解密数据包。",
        enterPasscodeTitle: "输入加密口令",
        enterPasscodeDescription: "输入发送方提供的 4 个单词的口令。",
      },
    },
  },
};
