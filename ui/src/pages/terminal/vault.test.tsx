import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { VaultIdleLock, useVaultIdleLock } from "./idleLock";
import { TerminalStore, freshPane } from "./store";
import { VaultGate } from "./VaultGate";

initI18n();

afterEach(() => {
  delete window.__VEXTORIN__;
  vi.useRealTimers();
});

describe("VaultGate", () => {
  beforeEach(() => TerminalStore.setState({ status: { exists: false, unlocked: false }, vaultError: null }));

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

  it("a wrong master password shows the back end's text and empties the field", async () => {
    TerminalStore.setState({ status: { exists: true, unlocked: false } });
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

function Warning() {
  const w = useVaultIdleLock();
  return w.warning ? <p role="alert">{w.secondsLeft}</p> : null;
}

describe("VaultIdleLock", () => {
  it("warns at 840 s, ignores the mouse once warned, resets on a key, locks at 900 s", async () => {
    vi.useFakeTimers();
    const fake = installFakeBridge();
    TerminalStore.setState({ status: { exists: true, unlocked: true }, layout: "quad", panes: { ...TerminalStore.getState().panes, "pane-1": { ...freshPane(), connectionId: "c" } } });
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
    expect(TerminalStore.getState()).toMatchObject({ status: { unlocked: false }, layout: "single" });
    expect(TerminalStore.getState().panes["pane-1"].connectionId).toBeNull();
  });
});
