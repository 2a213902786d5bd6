import i18next from "i18next";
import { afterEach, describe, expect, it } from "vitest";
import { initI18n } from "../../../i18n";
import { installFakeBridge } from "../../../testing/fakeBridge";
import { PREVIEW_REPORT } from "../report";
import { fixesFor } from "./catalogue";
import { FIX_HISTORY_KEY, FixHistoryStore, loadFixHistory } from "./history";

const [renew] = fixesFor("offline", PREVIEW_REPORT, "linux");
const [mtu] = fixesFor("restricted-mtu", { ...PREVIEW_REPORT, pmtu: 1400 }, "linux");
const [restart] = fixesFor("link-errors", PREVIEW_REPORT, "linux");

initI18n();

afterEach(() => {
  delete window.__VEXTORIN__;
  localStorage.clear();
});

describe("applyFix", () => {
  it("fails outside the desktop app and still logs it", async () => {
    const result = await FixHistoryStore.applyFix(renew);
    expect(result).toEqual({
      fixId: "renew-dhcp",
      success: false,
      exitCode: null,
      stdout: "",
      stderr: "Fix execution is only available in the desktop app.",
    });
    const [entry] = loadFixHistory();
    expect(entry).toMatchObject({
      fixId: "renew-dhcp",
      target: "local",
      title: "Renew the DHCP lease",
      command: expect.stringMatching(/^nmcli device connect en0 .*\ndhclient -r en0; dhclient en0 /s),
      elevated: true,
      success: false,
      output: "Fix execution is only available in the desktop app.",
    });
    expect(entry.id).toMatch(/^fix-[0-9a-z]+-[0-9a-z]{5}$/);
  });

  it("sends the request and logs the outcome", async () => {
    const bridge = installFakeBridge(() => ({ fixId: "set-mtu", success: true, exitCode: 0, stdout: "done", stderr: "" }));
    const result = await FixHistoryStore.applyFix(mtu);
    expect(bridge.calls).toEqual([{ cmd: "apply_fix", args: { req: { fixId: "set-mtu", interface: "en0", mtu: 1400, resolvers: null } } }]);
    expect(result.success).toBe(true);
    expect(loadFixHistory()[0]).toMatchObject({ success: true, exitCode: 0, output: "done" });
  });

  it("turns a rejected call into a failed result", async () => {
    installFakeBridge(() => {
      throw new Error("Interface name contains unsupported characters.");
    });
    const result = await FixHistoryStore.applyFix(renew);
    expect(result).toMatchObject({ success: false, exitCode: null, stderr: "Interface name contains unsupported characters." });
  });

  it("cuts long output and keeps the newest 50 entries", async () => {
    installFakeBridge(() => ({ fixId: "renew-dhcp", success: false, exitCode: 1, stdout: "o".repeat(4990), stderr: "e".repeat(10) }));
    localStorage.setItem(FIX_HISTORY_KEY, JSON.stringify(Array.from({ length: 50 }, (_, i) => ({ id: `old-${i}` }))));
    await FixHistoryStore.applyFix(renew);
    const log = loadFixHistory();
    expect(log).toHaveLength(50);
    expect(log[0].output).toBe(`${"o".repeat(4000)}…`);
    expect(log.at(-1)!.id).toBe("old-48");
  });

  it("reads an unreadable log as empty", () => {
    localStorage.setItem(FIX_HISTORY_KEY, '{"not":"a list"}');
    expect(loadFixHistory()).toEqual([]);
  });
});

describe("device fixes in the log", () => {
  it("records the launch and settles it later", () => {
    const id = FixHistoryStore.recordDeviceFix(restart, "core-sw (10.0.0.2)", "enable; end");
    expect(loadFixHistory()[0]).toMatchObject({
      id,
      target: "device",
      title: "Restart the switch port · core-sw (10.0.0.2)",
      command: "enable; end",
      elevated: false,
      exitCode: null,
      output: "Launched in Terminal.",
      status: "launched",
    });
    FixHistoryStore.settleDeviceFix(id, false);
    expect(loadFixHistory()[0]).toMatchObject({ success: false, status: "failed", output: "Automation did not complete." });
    FixHistoryStore.settleDeviceFix(id, true);
    expect(loadFixHistory()[0]).toMatchObject({ success: true, status: "success", output: "Automation completed." });
  });

  it("writes its status texts in the chosen language", async () => {
    await i18next.changeLanguage("zh");
    try {
      const id = FixHistoryStore.recordDeviceFix(restart, "core-sw (10.0.0.2)", "enable; end");
      expect(loadFixHistory()[0].output).toBe("已在终端中启动。");
      FixHistoryStore.settleDeviceFix(id, true);
      expect(loadFixHistory()[0].output).toBe("自动化已完成。");
      expect((await FixHistoryStore.applyFix(renew)).stderr).toBe("仅桌面应用可以执行修复。");
    } finally {
      await i18next.changeLanguage("en");
    }
  });
});
