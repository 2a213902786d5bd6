import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { UpdatePrompt } from "./UpdatePrompt";

afterEach(() => delete window.__VEXTORIN__);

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
