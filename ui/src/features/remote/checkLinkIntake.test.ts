import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { startCheckLinkIntake } from "./checkLinkIntake";

const ID = "0123456789abcdef0123456789abcdef";
const KEY = "k".repeat(43);
const LINK = `xuqa://check?id=${ID}&v=1#k=${KEY}`;

afterEach(() => delete window.__VEXTORIN__);

describe("startCheckLinkIntake", () => {
  it("outside the shell does nothing", async () => {
    const cb = vi.fn();
    (await startCheckLinkIntake(cb))();
    expect(cb).not.toHaveBeenCalled();
  });

  it("takes the first valid launch URL once, then the first valid URL of each later opening", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "shell:deep_link:get_current" ? ["xuqa://check?id=bad", LINK, LINK] : null));
    const cb = vi.fn();
    const stop = await startCheckLinkIntake(cb);
    expect(cb.mock.calls).toEqual([[{ id: ID, key: KEY }]]);
    const other = `xuqa://check?id=${"f".repeat(32)}&v=1#k=${KEY}`;
    fake.emit("deep-link://new-url", [`xuqa://check?id=${ID}&k=${KEY}`, other, LINK]);
    expect(cb.mock.calls[1]).toEqual([{ id: "f".repeat(32), key: KEY }]);
    stop();
    fake.emit("deep-link://new-url", [LINK]);
    expect(cb).toHaveBeenCalledTimes(2);
  });

  it("a failing launch-URL query is ignored", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "shell:deep_link:get_current") throw "Command deep_link:get_current not allowed by ACL";
      return null;
    });
    const cb = vi.fn();
    await startCheckLinkIntake(cb);
    expect(cb).not.toHaveBeenCalled();
  });
});
