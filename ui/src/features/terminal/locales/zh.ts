export default {
  terminal: {
    hostKey: {
      changed: "{{host}} 的主机密钥已更改 — 拒绝连接（可能存在中间人攻击）",
      expected: "预期 {{fingerprint}}",
      received: "收到 {{fingerprint}}",
      storeReset: "主机密钥存储无法读取，已被重置 — 之前固定的密钥已丢失",
      verify: "信任 {{host}} 之前请核对此指纹：{{fingerprint}}",
      pinFailed: "无法保存 {{host}} 的主机密钥固定 — 在修复之前，变更检测处于停用状态",
      pinned: "已固定 {{host}} 的主机密钥 — {{fingerprint}}",
    },
    importReasons: {
      notArray: "导入的数据必须是连接列表",
      tooMany: "连接过多（最多 {{max}} 个）",
      notString: "“{{field}}”必须是字符串",
      tooLong: "“{{field}}”超过 {{max}} 个字符",
      empty: "“{{field}}”不能为空",
      badPort: "“{{field}}”必须是 1 到 65535 之间的整数",
      notObject: "第 {{index}} 条记录不是对象",
      unknownProtocol: "第 {{index}} 条记录：未知协议“{{value}}”",
      unknownAuthKind: "第 {{index}} 条记录：未知认证方式“{{value}}”",
      inRecord: "第 {{index}} 条记录：{{reason}}",
    },
  },
};
