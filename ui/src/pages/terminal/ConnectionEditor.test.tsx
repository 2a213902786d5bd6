import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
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
    fireEvent.change(screen.getByLabelText("Port"), { target: { value: "0" } });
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
});
