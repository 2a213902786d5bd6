import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../testing/fakeBridge";
import { PaneStore } from "./panes";
import { VaultStore } from "./vaultStore";

describe("VaultStore", () => {
  afterEach(() => delete window.__VEXTORIN__);

  it("outside the desktop shell reports the preview", async () => {
    await VaultStore.getState().refreshStatus();
    expect(VaultStore.getState()).toMatchObject({ status: { exists: false, unlocked: false }, vaultError: "preview" });
  });

  it("a wrong password keeps the back end's text", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "vault_unlock") throw "Wrong master password";
      return null;
    });
    expect(await VaultStore.getState().unlockVault("x".repeat(12))).toBe(false);
    expect(VaultStore.getState().vaultError).toBe("Wrong master password");
  });

  it("a new layout or a lock restores a maximised pane", async () => {
    installFakeBridge();
    PaneStore.setState({ layout: "quad" });
    PaneStore.getState().setMaximizedPaneId("pane-2");
    PaneStore.getState().setLayout("double");
    expect(PaneStore.getState().maximizedPaneId).toBeNull();
    PaneStore.getState().setMaximizedPaneId("pane-1");
    await VaultStore.getState().lockVault();
    expect(PaneStore.getState().maximizedPaneId).toBeNull();
  });

  it("locking disconnects all four panes and resets them", async () => {
    const fake = installFakeBridge();
    PaneStore.setState({ layout: "quad", mirrorInput: true });
    VaultStore.setState({ connections: [{ name: "core" } as never] });
    await VaultStore.getState().lockVault();
    expect(fake.calls.map((c) => c.cmd)).toEqual([
      "terminal_disconnect",
      "terminal_disconnect",
      "terminal_disconnect",
      "terminal_disconnect",
      "vault_lock",
    ]);
    expect(VaultStore.getState()).toMatchObject({ status: { exists: true, unlocked: false }, connections: [] });
    expect(PaneStore.getState()).toMatchObject({ layout: "single", mirrorInput: false });
  });
});
