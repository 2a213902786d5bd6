import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ThemeStore } from "../../lib/stores/theme";
import { initI18n } from "../../i18n";
import { LANGUAGES } from "../../i18n/languages";
import { installFakeBridge } from "../../testing/fakeBridge";
import SettingsPage from "./SettingsPage";

const i18n = initI18n();
afterEach(() => {
  delete window.__VEXTORIN__;
  vi.unstubAllGlobals();
});

describe("SettingsPage", () => {
  it("outside the shell both vault buttons and the check say where they work", async () => {
    render(<SettingsPage />);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Export" }));
    await user.click(screen.getByRole("button", { name: "Check for updates" }));
    const alerts = screen.getAllByRole("alert").map((a) => a.textContent?.trim());
    expect(alerts).toEqual([
      "Available in the desktop app.",
      "Updates come with the desktop program; this browser preview does not update itself.",
    ]);
  });

  it.each([
    [true, "Imported — unlock with that vault's password"],
    [false, null],
    [{ err: "Not a Vextorin vault file" }, "Not a Vextorin vault file"],
  ])("import answered %j", async (answer, shown) => {
    const fake = installFakeBridge((cmd) => {
      if (cmd !== "vault_import_dialog") return null;
      if (typeof answer === "object") throw answer.err;
      return answer;
    });
    render(<SettingsPage />);
    await userEvent.setup().click(screen.getByRole("button", { name: "Import" }));
    if (shown) expect(await screen.findByText(shown)).toBeInTheDocument();
    else expect(screen.queryByRole("alert")).toBeNull();
    expect(fake.calls.find((c) => c.cmd === "vault_import_dialog")?.args).toEqual({ title: "Import Vault" });
  });

  it("an update found offers its installation; the unavailable service gets a plain explanation", async () => {
    let offer = true;
    installFakeBridge((cmd) => {
      if (cmd !== "shell:updater:check") return null;
      if (offer) return { version: "0.3.1" };
      throw "Command updater:check is not available in this shell";
    });
    render(<SettingsPage />);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Check for updates" }));
    expect(await screen.findByRole("button", { name: "Install 0.3.1" })).toBeInTheDocument();
    offer = false;
    render(<SettingsPage />);
    await user.click(screen.getAllByRole("button", { name: "Check for updates" })[0]);
    expect(await screen.findByRole("alert")).toHaveTextContent("does not update itself");
  });

  it("in the browser preview, whose host has no window services, says updates come with the desktop program", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "shell:updater:check") throw "Command shell:updater:check not found";
      return null;
    });
    render(<SettingsPage />);
    await userEvent.setup().click(screen.getByRole("button", { name: "Check for updates" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Updates come with the desktop program");
  });

  it("says the update server is asked at each start and on the button; nothing new reads Up to date", async () => {
    installFakeBridge(() => null);
    render(<SettingsPage />);
    expect(screen.getByText(/at each start and when you click Check for updates;/)).toBeInTheDocument();
    // The row beside the button says what it does: it checks, it installs nothing by itself.
    expect(screen.getByText(/Asks the update server whether a newer signed release exists/)).toBeInTheDocument();
    expect(screen.queryByText("Manual")).toBeNull();
    await userEvent.setup().click(screen.getByRole("button", { name: "Check for updates" }));
    expect(await screen.findByText("Up to date")).toBeInTheDocument();
  });

  it.each(LANGUAGES.map((l) => l.code))("%s: the update text names the button as it reads", (code) => {
    const t = i18n.getFixedT(code, "common");
    expect(t("settings.updateModeDesc", { button: "\u2063" })).toContain("\u2063");
  });

  it("the theme choice switches the store", async () => {
    ThemeStore.getState().setTheme("light");
    render(<SettingsPage />);
    await userEvent.setup().click(screen.getByRole("button", { name: "Dark" }));
    expect(ThemeStore.getState().theme).toBe("dark");
    expect(document.documentElement).toHaveClass("dark");
  });

  it.each([
    [new Response("Files: ui/node_modules/react/*\nLicense: MIT\n"), "Files: ui/node_modules/react/*"],
    [new Response("", { status: 404 }), "Could not load the notices: HTTP 404"],
  ])("the About card shows the third-party notices the program serves (%#)", async (response, shown) => {
    const fetch = vi.fn(async () => response);
    vi.stubGlobal("fetch", fetch);
    render(<SettingsPage />);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Third-party notices" }));
    const dialog = screen.getByRole("dialog", { name: "Third-party notices" });
    expect(await within(dialog).findByText(shown, { exact: false })).toBeInTheDocument();
    expect(fetch).toHaveBeenCalledWith("/third-party-notices.txt");
    await user.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
