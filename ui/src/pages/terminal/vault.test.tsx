import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { answerable } from "../../kit/testAnswers";
import { VaultIdleLock, useVaultIdleLock } from "../../features/terminal/idleLock";
import { PaneStore, freshPane } from "../../features/terminal/panes";
import { VaultStore } from "../../features/terminal/vaultStore";
import { VaultGate } from "./VaultGate";
import { HostKeyNotice } from "./HostKeyNotice";
import { BackupsTab } from "./BackupsTab";

initI18n();

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.useRealTimers();
});

describe("VaultGate", () => {
  beforeEach(() => VaultStore.setState({ status: { exists: false, unlocked: false }, vaultError: null }));

  it("creating with 11 characters or a mismatched confirmation sends nothing", async () => {
    const fake = installFakeBridge();
    render(<VaultGate />);
    const create = screen.getByRole("button", { name: "Create vault" });
    fireEvent.change(screen.getByLabelText("Master password"), { target: { value: "12345678901" } });
    expect(screen.getByText("Use at least 12 characters.")).toBeInTheDocument();
    fireEvent.click(create);
    fireEvent.change(screen.getByLabelText("Master password"), { target: { value: "123456789012" } });
    fireEvent.change(screen.getByLabelText("Confirm master password"), { target: { value: "nope" } });
    expect(screen.getByText("Passwords don't match.")).toBeInTheDocument();
    fireEvent.click(create);
    await act(() => Promise.resolve());
    expect(fake.calls).toEqual([]);
  });

  it.each([
    { master: "", confirm: "", reason: "Enter a master password of at least 12 characters.", error: false },
    { master: "12345678901", confirm: "", reason: "Use at least 12 characters.", error: true },
    { master: "123456789012", confirm: "", reason: "Enter the same password again.", error: false },
    { master: "123456789012", confirm: "12345678901x", reason: "Passwords don't match.", error: true },
    { master: "123456789012", confirm: "123456789012", reason: null, error: false },
  ])("creating with $master / $confirm: the button waits, saying why", ({ master, confirm, reason, error }) => {
    render(<VaultGate />);
    fireEvent.change(screen.getByLabelText("Master password"), { target: { value: master } });
    fireEvent.change(screen.getByLabelText("Confirm master password"), { target: { value: confirm } });
    const create = screen.getByRole("button", { name: "Create vault" });
    if (reason === null) {
      expect(create).toBeEnabled();
      return;
    }
    expect(create).toBeDisabled();
    expect(create).toHaveAccessibleDescription(reason);
    expect(screen.getByText(reason)).toHaveClass(
      error ? "text-destructive" : master === "" ? "text-on-surface-variant" : "text-muted-foreground",
    );
  });

  it("a wrong master password shows the back end's text and empties the field", async () => {
    VaultStore.setState({ status: { exists: true, unlocked: false } });
    installFakeBridge((cmd) => {
      if (cmd === "vault_unlock") throw "Wrong master password";
      return null;
    });
    render(<VaultGate />);
    const user = userEvent.setup();
    await user.type(screen.getByLabelText("Master password"), "not-it{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Wrong master password");
    expect(screen.getByLabelText("Master password")).toHaveValue("");
  });
});

describe("VaultGate with a damaged vault file", () => {
  beforeEach(() => VaultStore.setState({ status: null, vaultError: null, keptAsideAs: null }));

  it("offers to move the file aside, then the form that makes a new vault says where it went", async () => {
    let moved = false;
    const fake = installFakeBridge((cmd) => {
      if (cmd === "vault_status") return moved ? { exists: false, unlocked: false } : { exists: false, unlocked: false, damaged: true };
      if (cmd === "vault_move_aside") {
        moved = true;
        return "vault.db.damaged-20250102-030405";
      }
      return null;
    });
    await act(() => VaultStore.getState().refreshStatus());
    render(<VaultGate />);
    expect(screen.getByRole("heading", { name: "The vault file is damaged" })).toBeInTheDocument();
    expect(screen.queryByLabelText("Master password")).toBeNull();
    await userEvent.setup().click(screen.getByRole("button", { name: "Move it aside and start a new vault" }));
    expect(await screen.findByRole("button", { name: "Create vault" })).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("The damaged vault file was kept as vault.db.damaged-20250102-030405.");
    expect(fake.calls.map((c) => c.cmd)).toEqual(["vault_status", "vault_move_aside", "vault_status"]);
  });

  it("a create that finds the file damaged turns into the offer", async () => {
    VaultStore.setState({ status: { exists: false, unlocked: false } });
    installFakeBridge((cmd) => {
      if (cmd === "vault_init") throw "Vault file is damaged";
      if (cmd === "vault_status") return { exists: false, unlocked: false, damaged: true };
      return null;
    });
    render(<VaultGate />);
    fireEvent.change(screen.getByLabelText("Master password"), { target: { value: "123456789012" } });
    fireEvent.change(screen.getByLabelText("Confirm master password"), { target: { value: "123456789012" } });
    fireEvent.click(screen.getByRole("button", { name: "Create vault" }));
    expect(await screen.findByRole("button", { name: "Move it aside and start a new vault" })).toBeInTheDocument();
  });

  it("a save that finds the file damaged locks the page into the offer", async () => {
    VaultStore.setState({ status: { exists: true, unlocked: true } });
    installFakeBridge((cmd) => {
      if (cmd === "save_connection") throw "Vault file is damaged";
      if (cmd === "vault_status") return { exists: true, unlocked: false, damaged: true };
      return null;
    });
    const input = { name: "r1", protocol: "ssh", host: "10.0.0.1", port: 22, username: "admin", authKind: "password" };
    await expect(VaultStore.getState().saveConnection(input, "pw")).rejects.toBe("Vault file is damaged");
    expect(VaultStore.getState().status).toEqual({ exists: true, unlocked: false, damaged: true });
    render(<VaultGate />);
    expect(screen.getByRole("button", { name: "Move it aside and start a new vault" })).toBeInTheDocument();
  });

  it("a refused move keeps the offer and shows why", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "vault_status") return { exists: false, unlocked: false, damaged: true };
      if (cmd === "vault_move_aside") throw "Permission denied (os error 13)";
      return null;
    });
    await act(() => VaultStore.getState().refreshStatus());
    render(<VaultGate />);
    fireEvent.click(screen.getByRole("button", { name: "Move it aside and start a new vault" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Permission denied (os error 13)");
    expect(screen.getByRole("button", { name: "Move it aside and start a new vault" })).toBeInTheDocument();
  });
});

function Warning() {
  const w = useVaultIdleLock();
  return w.warning ? <p role="alert">{w.secondsLeft}</p> : null;
}

describe("VaultIdleLock", () => {
  it("warns at 840 s, ignores the mouse once warned, resets on a key, locks at 900 s", async () => {
    vi.useFakeTimers();
    const fake = installFakeBridge();
    VaultStore.setState({ status: { exists: true, unlocked: true } });
    PaneStore.setState({ layout: "quad", panes: { ...PaneStore.getState().panes, "pane-1": { ...freshPane(), connectionId: "c" } } });
    render(
      <>
        <VaultIdleLock />
        <Warning />
      </>,
    );
    await act(() => vi.advanceTimersByTimeAsync(840_000));
    expect(screen.getByRole("alert")).toHaveTextContent("60");
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(screen.getByRole("alert")).toHaveTextContent("55");
    act(() => void window.dispatchEvent(new MouseEvent("mousemove")));
    expect(screen.getByRole("alert")).toHaveTextContent("55");
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" })));
    expect(screen.queryByRole("alert")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(899_000));
    expect(fake.calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(fake.calls.map((c) => c.cmd).slice(-1)).toEqual(["vault_lock"]);
    expect(VaultStore.getState()).toMatchObject({ status: { unlocked: false } });
    expect(PaneStore.getState()).toMatchObject({ layout: "single" });
    expect(PaneStore.getState().panes["pane-1"].connectionId).toBeNull();
  });
});

describe("HostKeyNotice", () => {
  const change = { host: "10.0.0.1:22", expected: "SHA256:old", got: "SHA256:new" };
  const withChange = () =>
    PaneStore.setState({
      panes: {
        "pane-0": { ...freshPane(3), connectionId: "c1", sessionError: "Connection failed", hostKeyChange: change },
        "pane-1": freshPane(),
        "pane-2": freshPane(),
        "pane-3": freshPane(),
      },
    });

  it("shows both fingerprints and forgets the shown key only after the confirmation", async () => {
    const fake = installFakeBridge();
    withChange();
    render(<HostKeyNotice paneId="pane-0" />);
    expect(screen.getByText("The host key of 10.0.0.1:22 has changed")).toBeInTheDocument();
    expect(screen.getByText("SHA256:old")).toBeInTheDocument();
    expect(screen.getByText("SHA256:new")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Forget stored key…" }));
    expect(fake.calls).toEqual([]);
    await userEvent.click(await answerable(screen.getByRole("button", { name: "Cancel" })));
    await userEvent.click(screen.getByRole("button", { name: "Forget stored key…" }));
    await userEvent.click(await answerable(screen.getByRole("button", { name: "Forget key" })));
    expect(fake.calls).toEqual([{ cmd: "terminal_forget_hostkey", args: { host: "10.0.0.1:22", fingerprint: "SHA256:old" } }]);
    expect(await screen.findByText(/The stored key was forgotten/)).toBeInTheDocument();
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ hostKeyChange: null, sessionError: null });
    await userEvent.click(screen.getByRole("button", { name: "Connect again" }));
    expect(PaneStore.getState().panes["pane-0"]).toMatchObject({ connectionId: "c1", connecting: true, reconnectEpoch: 4 });
  });

  it("keeps the notice and shows the refusal when the key cannot be forgotten", async () => {
    installFakeBridge(() => {
      throw "The stored key for 10.0.0.1:22 is no longer SHA256:old";
    });
    withChange();
    render(<HostKeyNotice paneId="pane-0" />);
    await userEvent.click(screen.getByRole("button", { name: "Forget stored key…" }));
    await userEvent.click(await answerable(screen.getByRole("button", { name: "Forget key" })));
    expect(await screen.findByText("The stored key for 10.0.0.1:22 is no longer SHA256:old")).toBeInTheDocument();
    expect(PaneStore.getState().panes["pane-0"].hostKeyChange).toEqual(change);
  });
});

describe("BackupsTab", () => {
  it("offers only SSH connections and backs up the first of them", async () => {
    const conn = (id: string, protocol: string) => ({ id, name: id, protocol, host: "h", port: 22, username: "u", authKind: "password" });
    const kept = { id: "b1", connectionId: "ssh1", configText: "hostname r1", createdAt: 0 };
    const fake = installFakeBridge((cmd) => (cmd === "list_backups" ? [kept] : null));
    VaultStore.setState({ connections: [conn("tel", "telnet"), conn("ssh1", "ssh"), conn("ssh2", "ssh")] as never });
    render(<BackupsTab />);
    const box = screen.getByLabelText("Select Secure Connection");
    expect([...box.querySelectorAll("option")].map((o) => o.value)).toEqual(["ssh1", "ssh2"]);
    expect(await screen.findByText("ID: b1")).toBeInTheDocument();
    expect(fake.calls.find((c) => c.cmd === "list_backups")?.args).toEqual({ connectionId: "ssh1" });
  });
});
