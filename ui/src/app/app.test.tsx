import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import i18next from "i18next";
import { HashRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../i18n";
import { installFakeBridge } from "../testing/fakeBridge";
import { AppRoot } from "./AppRoot";
import { PageErrorBoundary } from "./PageErrorBoundary";
import { InterfaceStore } from "../lib/stores/interfaces";
import { ModeStore } from "../lib/stores/mode";
import { FOCUS_MARK } from "../kit";

initI18n();

function renderApp(hash = "#/") {
  window.location.hash = hash;
  return render(
    <HashRouter>
      <AppRoot />
    </HashRouter>,
  );
}

beforeEach(() => {
  ModeStore.setState({ mode: "pro" });
  InterfaceStore.setState({ list: [], selected: null, npcapAvailable: true });
});

afterEach(() => {
  // Unmount first: switching the language back re-renders every mounted text.
  cleanup();
  delete window.__VEXTORIN__;
  localStorage.clear();
  LocaleStore.getState().setLocale("en");
  localStorage.clear();
});

describe("advanced shell", () => {
  it("lists every navigation item and marks the current one", async () => {
    renderApp("#/path");
    const nav = screen.getByRole("navigation");
    const links = within(nav).getAllByRole("link");
    expect(links.map((l) => l.textContent)).toEqual([
      "Health Check",
      "Path Analysis",
      "Speed Test",
      "Video Check",
      "Switch Discovery",
      "Diagnostics",
      "LAN Scan",
      "Devices",
      "Topology",
      "IP Tools",
      "Terminal",
      "Remote checks",
    ]);
    expect(screen.getByRole("link", { name: "Path Analysis" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("link", { name: "Health Check" })).not.toHaveAttribute("aria-current");
    expect(await screen.findByRole("heading", { name: "Path Analysis" })).toBeInTheDocument();
  });

  it("shows the Settings item in the top bar on /settings", async () => {
    renderApp("#/settings");
    expect(screen.getByTestId("topbar-title")).toHaveTextContent("Settings");
    expect(screen.getByTestId("topbar-desc")).toHaveTextContent("Preferences, data & updates");
    expect(await screen.findByRole("heading", { name: "Settings" })).toBeInTheDocument();
  });

  it("redirects an unknown fragment to / without a new history entry", async () => {
    window.location.hash = "#/";
    const before = window.history.length;
    renderApp("#/no/such/page");
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(screen.getByTestId("topbar-title")).toHaveTextContent("Health Check");
    expect(window.history.length).toBe(before + 1); // only the hash we set ourselves
  });

  it("the Simple button switches to the guided shell and keeps the route", async () => {
    renderApp("#/tools");
    await userEvent.click(screen.getByRole("button", { name: "Simple" }));
    expect(ModeStore.getState().mode).toBe("guided");
    expect(window.location.hash).toBe("#/tools");
    expect(screen.getByRole("heading", { name: "Health Check" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Advanced" }));
    expect(await screen.findByRole("heading", { name: "IP Tools" })).toBeInTheDocument();
  });

  it("the mode switch passes the focus to the other view's switch, drawn, whichever way it goes", async () => {
    renderApp("#/tools");
    for (const [from, to] of [
      ["Simple", "Advanced"],
      ["Advanced", "Simple"],
    ]) {
      act(() => screen.getByRole("button", { name: from }).focus());
      await userEvent.keyboard("{Enter}");
      const now = await screen.findByRole("button", { name: to });
      await waitFor(() => expect(now).toHaveFocus());
      expect(now).toHaveAttribute(FOCUS_MARK);
    }
  });

  it("with an empty interface list offers only auto-detect", () => {
    renderApp();
    const select = screen.getByRole("combobox", { name: "Active network interface" });
    expect(
      within(select)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["Auto-detect interface"]);
  });

  it("offers the filtered interfaces with their first IPv4 address and selects by name", async () => {
    installFakeBridge((cmd) =>
      cmd === "is_npcap_available"
        ? true
        : [
            { name: "lo", ipv4: ["127.0.0.1"], ipv6: [], mac: "00:00:00:00:00:00", is_up: true, is_loopback: true },
            { name: "eth0", ipv4: ["192.0.2.10", "192.0.2.11"], ipv6: [], mac: "52:54:00:aa:bb:cc", is_up: true, is_loopback: false },
            { name: "wg0", ipv4: [], ipv6: [], mac: null, is_up: true, is_loopback: false },
          ],
    );
    renderApp();
    const select = screen.getByRole("combobox", { name: "Active network interface" });
    await waitFor(() => expect(within(select).getAllByRole("option")).toHaveLength(3));
    expect(
      within(select)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["Auto-detect interface", "eth0 \u00b7 192.0.2.10", "wg0"]);
    await userEvent.selectOptions(select, "eth0");
    expect(InterfaceStore.getState().selected).toBe("eth0");
    await userEvent.selectOptions(select, "");
    expect(InterfaceStore.getState().selected).toBeNull();
  });

  it("shows the capture-driver banner with the install error when the driver is missing", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "install_npcap") throw "Npcap installation is only supported on Windows.";
      return cmd === "is_npcap_available" ? false : [];
    });
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: "Install Npcap" }));
    expect(await screen.findByText("Npcap installation is only supported on Windows.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Install Npcap" })).toBeEnabled();
  });
});

describe("guided shell", () => {
  beforeEach(() => ModeStore.setState({ mode: "guided" }));

  it("shows the health page whatever the fragment, and Settings opens /settings in the advanced shell", async () => {
    renderApp("#/devices");
    expect(screen.getByRole("heading", { name: "Health Check" })).toBeInTheDocument();
    expect(screen.queryByRole("navigation")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(ModeStore.getState().mode).toBe("pro");
    expect(window.location.hash).toBe("#/settings");
    expect(await screen.findByRole("heading", { name: "Settings" })).toBeInTheDocument();
  });

  it("switches every frame text when another language is picked and stores the choice", async () => {
    renderApp();
    expect(screen.getByRole("combobox", { name: "Select language" })).toHaveValue("en");
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Select language" }), "de");
    expect(screen.getByRole("button", { name: /Erweitert/ })).toBeInTheDocument();
    expect(screen.getByText("Netzwerk-Multitool")).toBeInTheDocument();
    // The page's own heading follows the language; the navigation labels stay English.
    expect(screen.getByRole("heading", { name: "Gesundheitscheck", level: 1 })).toBeInTheDocument();
    expect(localStorage.getItem("vextorin-locale")).toBe("de");
    expect(i18next.language).toBe("de");
  });
});

describe("PageErrorBoundary", () => {
  it("shows an error card in place of a page that throws, and can retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let fail = true;
    function Page() {
      if (fail) throw new Error("render exploded");
      return <p>page body</p>;
    }
    render(
      <div>
        <span>frame stays</span>
        <PageErrorBoundary>
          <Page />
        </PageErrorBoundary>
      </div>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("This page could not be shown");
    expect(screen.getByText("render exploded")).toBeInTheDocument();
    expect(screen.getByText("frame stays")).toBeInTheDocument();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("page body")).toBeInTheDocument();
    vi.restoreAllMocks();
  });
});
