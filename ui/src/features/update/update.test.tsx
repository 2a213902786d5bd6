import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { readCheckLink } from "./checkLink";
import { startDeepLinkIntake } from "./deepLinks";
import { UpdatePrompt } from "./UpdatePrompt";

const ID = "0123456789abcdef0123456789abcdef";
const KEY = "k".repeat(43);
const LINK = `xuqa://check?id=${ID}&v=1#k=${KEY}`;

afterEach(() => delete window.__VEXTORIN__);

describe("readCheckLink", () => {
  it.each([
    [LINK, { id: ID, key: KEY }],
    [`  ?id=${ID.toUpperCase()}#k=${KEY}  `, { id: ID, key: KEY }],
    [`xuqa://check?id=${ID}&k=${KEY}`, null],
    [`xuqa://check?id=${ID.slice(1)}#k=${KEY}`, null],
    [`xuqa://check#k=${KEY}`, null],
    [`xuqa://check?id=${ID}#k=short`, null],
    ["", null],
  ])("%s", (text, want) => expect(readCheckLink(text)).toEqual(want));
});

describe("startDeepLinkIntake", () => {
  it("outside the shell does nothing", async () => {
    const cb = vi.fn();
    (await startDeepLinkIntake(cb, readCheckLink))();
    expect(cb).not.toHaveBeenCalled();
  });

  it("takes the first valid launch URL once, then the first valid URL of each later opening", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "shell:deep_link:get_current" ? ["xuqa://check?id=bad", LINK, LINK] : null));
    const cb = vi.fn();
    const stop = await startDeepLinkIntake(cb, readCheckLink);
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
    await startDeepLinkIntake(cb, readCheckLink);
    expect(cb).not.toHaveBeenCalled();
  });
});

describe("UpdatePrompt", () => {
  it("a shell without an update service shows nothing and logs nothing", async () => {
    const warn = vi.spyOn(console, "warn");
    const fake = installFakeBridge((cmd) => {
      throw `Command ${cmd.slice(6)} is not available in this shell`;
    });
    render(<UpdatePrompt />);
    await waitFor(() => expect(fake.calls).toHaveLength(1));
    expect(fake.calls[0]).toEqual({ cmd: "shell:updater:check", args: {} });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });

  it("a failed installation shows its text, re-enables both buttons, and a second press retries", async () => {
    let installs = 0;
    installFakeBridge((cmd) => {
      if (cmd === "shell:updater:check") return { version: "0.2.0" };
      if (cmd === "shell:updater:download_and_install") {
        installs++;
        throw "signature mismatch";
      }
      return null;
    });
    render(<UpdatePrompt />);
    expect(await screen.findByRole("dialog")).toHaveTextContent("Version v0.2.0 is available.");
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Update & Relaunch" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("signature mismatch");
    expect(screen.getByRole("button", { name: "Later" })).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "Update & Relaunch" }));
    await waitFor(() => expect(installs).toBe(2));
    await user.click(screen.getByRole("button", { name: "Later" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
