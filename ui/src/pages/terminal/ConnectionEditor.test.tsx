import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import i18next from "i18next";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n, LocaleStore } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { ConnectionEditor } from "./ConnectionEditor";

initI18n();
afterEach(() => delete window.__VEXTORIN__);

const CONN = {
  id: "c1",
  name: "core",
  protocol: "ssh",
  host: "10.0.0.1",
  port: 22,
  username: "admin",
  authKind: "password",
  hasSecret: true,
  updatedAt: 1,
};

describe("ConnectionEditor", () => {
  it("saving an edit with untouched secret fields sends no secret, so the stored one stays", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "list_connections" ? [CONN] : "c1"));
    const onClose = vi.fn();
    render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    expect(screen.getByLabelText("Password (blank = keep)")).toHaveValue("");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.calls[0]).toEqual({
      cmd: "save_connection",
      args: {
        connection: { id: "c1", name: "core", protocol: "ssh", host: "10.0.0.1", port: 22, username: "admin", authKind: "password" },
        secret: null,
        keyPassphrase: null,
      },
    });
  });

  it("a failing save keeps the dialog open with the back end's text", async () => {
    installFakeBridge(() => {
      throw "Vault is locked";
    });
    render(<ConnectionEditor editing={null} onClose={() => undefined} />);
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "sw" } });
    fireEvent.change(screen.getByLabelText("Host"), { target: { value: "10.0.0.2" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Vault is locked");
  });

  it("Enter in a field saves the new connection", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "list_connections" ? [] : "c9"));
    const onClose = vi.fn();
    render(<ConnectionEditor editing={null} onClose={onClose} />);
    await userEvent.type(screen.getByLabelText("Name"), "edge");
    await userEvent.type(screen.getByLabelText("Host"), "10.0.0.9{Enter}");
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.calls[0]).toMatchObject({ cmd: "save_connection", args: { connection: { name: "edge", host: "10.0.0.9" } } });
  });

  it("the Port field can be emptied and retyped", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "list_connections" ? [CONN] : "c1"));
    const onClose = vi.fn();
    render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    const port = screen.getByLabelText("Port");
    await userEvent.click(port);
    await userEvent.keyboard("{Control>}a{/Control}{Backspace}");
    expect(port).toHaveValue("");
    await userEvent.type(port, "2222");
    expect(port).toHaveValue("2222");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.calls[0].args.connection).toMatchObject({ port: 2222 });
  });

  it.each(["", "0", "65536", "22x", "-1"])("refuses to save the port %j, saying why", async (value) => {
    const fake = installFakeBridge();
    const onClose = vi.fn();
    render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText("Port"), { target: { value } });
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Enter a port from 1 to 65535.")).toBeInTheDocument();
    expect(fake.calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["en", "exa mple.test", "“exa mple.test” is not a host name or IP address"],
    ["de", "router-.example.test", "„router-.example.test“ ist weder ein Hostname noch eine IP-Adresse"],
    ["zh", "host/22", "“host/22”既不是主机名也不是 IP 地址"],
  ] as const)("in %s refuses to save the host %j, saying why", async (lng, value, said) => {
    act(() => LocaleStore.getState().setLocale(lng));
    const fake = installFakeBridge();
    const onClose = vi.fn();
    render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText(i18next.t("terminal.editor.host")), { target: { value } });
    await userEvent.click(screen.getByRole("button", { name: i18next.t("terminal.editor.save") }));
    expect(screen.getByText(new RegExp(`^${said.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`))).toBeInTheDocument();
    expect(fake.calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    act(() => LocaleStore.getState().setLocale("en"));
  });

  it("saves a link-local host with its zone", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "list_connections" ? [CONN] : "c1"));
    const onClose = vi.fn();
    render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText("Host"), { target: { value: "fe80::1%eth1" } });
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.calls[0].args.connection).toMatchObject({ host: "fe80::1%eth1" });
  });

  it("refuses Private key without a key, unless the connection already stores one", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "list_connections" ? [CONN] : "c1"));
    const onClose = vi.fn();
    // A password connection switched to a key: the stored password is no key.
    const { unmount } = render(<ConnectionEditor editing={CONN} onClose={onClose} />);
    await userEvent.selectOptions(screen.getByLabelText("Authentication"), "key");
    expect(screen.getByLabelText("Private key (PEM)")).toHaveValue("");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Paste the private key: none is stored for this connection.")).toBeInTheDocument();
    expect(fake.calls).toEqual([]);
    fireEvent.change(screen.getByLabelText("Private key (PEM)"), { target: { value: "-----BEGIN OPENSSH PRIVATE KEY-----\nk" } });
    expect(screen.queryByText("Paste the private key: none is stored for this connection.")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.calls[0].args).toMatchObject({ connection: { authKind: "key" }, secret: "-----BEGIN OPENSSH PRIVATE KEY-----\nk" });
    unmount();

    // A connection that stores a key keeps it when the field stays blank.
    fake.calls.length = 0;
    const keyed = { ...CONN, authKind: "key" };
    const closed = vi.fn();
    render(<ConnectionEditor editing={keyed} onClose={closed} />);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(closed).toHaveBeenCalled());
    expect(fake.calls[0].args).toMatchObject({ connection: { authKind: "key" }, secret: null });
  });

  it("refuses a new key connection without a key", async () => {
    const fake = installFakeBridge();
    render(<ConnectionEditor editing={null} onClose={() => undefined} />);
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "sw" } });
    fireEvent.change(screen.getByLabelText("Host"), { target: { value: "10.0.0.2" } });
    await userEvent.selectOptions(screen.getByLabelText("Authentication"), "key");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("Paste the private key: none is stored for this connection.")).toBeInTheDocument();
    expect(fake.calls).toEqual([]);
  });
});
