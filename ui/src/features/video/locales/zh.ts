export default {
  "video": {
    "eyebrow": "视频会议",
    "title": "视频通话就绪度",
    "description": "检查摄像头、麦克风、扬声器、网络路径和带宽，告诉您这台电脑是否已准备好进行视频通话。",
    "runButton": "运行视频检查",
    "privacyNote": "不会录制或上传任何内容：摄像头和麦克风只在本设备上采样。",
    "capabilities": {
      "device": {
        "title": "设备",
        "text": "摄像头、麦克风、扬声器和 CPU 余量"
      },
      "network": {
        "title": "网络",
        "text": "延迟、抖动、丢包、NAT、WiFi 和带宽"
      },
      "platforms": {
        "title": "平台",
        "text": "主要视频会议服务的可达性"
      }
    },
    "steps": {
      "device": {
        "label": "正在测试摄像头和麦克风",
        "hint": "出现提示时请允许访问"
      },
      "network": {
        "label": "正在探测网络路径",
        "hint": "延迟、抖动、丢包、NAT 和 WiFi"
      },
      "bandwidth": {
        "label": "正在测量带宽",
        "hint": "这是最长的一步（约 20 秒）"
      }
    },
    "micPrompt": "说几句话来测试麦克风…",
    "downMbps": "下行 Mbps",
    "upMbps": "上行 Mbps",
    "cancel": "取消",
    "failedTitle": "视频检查失败",
    "tryAgain": "重试",
    "copyReport": "复制报告",
    "copied": "已复制",
    "saveMd": "保存 .md",
    "savePdf": "保存 PDF",
    "runAgain": "再次运行",
    "allGood": "一切正常 — 这台设备和网络已准备好进行视频通话。",
    "fixesTitle_one": "建议的修复（{{count}}）",
    "fixesTitle_other": "建议的修复（{{count}}）",
    "openTool": "打开工具",
    "deviceTitle": "设备",
    "networkTitle": "网络",
    "platformsTitle": "视频会议平台",
    "endpointsReachable": "{{reachable}}/{{total}} 个端点可达",
    "notTested": "未测试",
    "badges": {
      "good": "良好",
      "warn": "需检查",
      "bad": "有问题",
      "skip": "不适用"
    },
    "verdict": {
      "good": "已准备好视频通话",
      "warn": "可用，但有不足",
      "bad": "通话中可能会有问题"
    },
    "messages": {
      "saved": "报告已保存。",
      "saveFailed": "无法保存报告。",
      "copyFailed": "无法复制到剪贴板。",
      "noAudio": "此环境中没有可用的音频输出。"
    },
    "testSpeaker": "测试扬声器",
    "print": {
      "title": "视频检查报告",
      "readiness": "就绪度",
      "device": "设备",
      "network": "网络",
      "platforms": "视频会议平台",
      "fixes": "建议的修复",
      "pills": {
        "ok": "正常",
        "warn": "警告",
        "fail": "失败",
        "none": "—"
      }
    }
  }
};
