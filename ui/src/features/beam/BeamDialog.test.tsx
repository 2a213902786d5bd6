import { act, render, screen, waitFor, within } from "@testing-library/react";
import { configure } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { PayloadCipher } from "../../lib/cipher/payloadCipher";
import { BeamDialog } from "./BeamDialog";

initI18n();
// Sealing runs a 600,000-round key derivation; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });
configure({ asyncUtilTimeout: 30_000 });

/** Pastes rather than types: quicker, and the same for the field. */
async function typeIn(field: HTMLElement, text: string, submit = false) {
  await userEvent.click(field);
  await userEvent.paste(text);
  if (submit) await userEvent.keyboard("{Enter}");
}

afterEach(() => {
  delete window.__VEXTORIN__;
});

const PASS = "laser-vlan-nexus-orbit";
const seal = (envelope: unknown, pass = PASS) => PayloadCipher.encrypt(JSON.stringify(envelope), pass);

function openDialog(type = "diagnostics", payload = '{"report":{"online":true},"speedResult":null}') {
  const onImport = vi.fn();
  const view = render(<BeamDialog type={type} payload={payload} onClose={() => view.unmount()} onImport={onImport} />);
  return { onImport, view };
}

const cmds = (fake: ReturnType<typeof installFakeBridge>) => fake.calls.map((c) => c.cmd);

async function scanAndPick(fake: ReturnType<typeof installFakeBridge>) {
  await userEvent.click(screen.getByRole("tab", { name: "Receive Payload" }));
  await userEvent.click(screen.getByRole("button", { name: "Scan for Nearby Beams" }));
  await waitFor(() => expect(cmds(fake)).toContain("beam_listen_nearby"));
  act(() => fake.emit("beam://discovered", { ip: "127.0.0.1", name: "Engineers-Subnet-Node", port: 40001 }));
  await userEvent.click(screen.getByRole("button", { name: "Pull Payload" }));
}

describe("BeamDialog, nearby share", () => {
  it("seals the payload under the shown passcode, shares it, and stops", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "beam_start_share" ? 40001 : null));
    openDialog("diagnostics", '{"report":{"online":true}}');
    expect(screen.getByRole("dialog", { name: "Vextorin Beam" })).toBeInTheDocument();
    expect(screen.getByText("diagnostics")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    expect(await screen.findByText("Local LAN sharing active")).toBeInTheDocument();
    expect(screen.getByText("TCP Port: 40001")).toBeInTheDocument();
    const passcode = screen.getByTestId("beam-passcode").textContent!;
    expect(passcode).toMatch(/^[a-z]+(-[a-z]+){3}$/);

    const start = fake.calls.find((c) => c.cmd === "beam_start_share")!;
    expect(start.args.name).toBe("Engineers-Subnet-Node");
    expect(JSON.parse(await PayloadCipher.decrypt(start.args.payload as string, passcode))).toEqual({
      type: "diagnostics",
      data: { report: { online: true } },
    });

    await userEvent.click(screen.getByRole("button", { name: "Stop Sharing" }));
    expect(cmds(fake).at(-1)).toBe("beam_stop_share");
    expect(screen.getByRole("button", { name: "Start Local Broadcast" })).toBeInTheDocument();
    expect(screen.queryByTestId("beam-passcode")).toBeNull();
  });

  it.each([
    [true, "The receiver pulled the payload. Sharing has ended."],
    [false, "Sharing has ended before any receiver pulled the payload."],
  ])("closes the passcode panel when the back end ends the share (delivered %s)", async (delivered, text) => {
    const fake = installFakeBridge((cmd) => (cmd === "beam_start_share" ? 40001 : null));
    openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    expect(await screen.findByTestId("beam-passcode")).toBeInTheDocument();
    await waitFor(() => expect(fake.listenerCount("beam://share-ended")).toBe(1));
    // The end of another share leaves this one up.
    act(() => fake.emit("beam://share-ended", { port: 40002, delivered: true }));
    expect(screen.getByTestId("beam-passcode")).toBeInTheDocument();
    act(() => fake.emit("beam://share-ended", { port: 40001, delivered }));
    expect(screen.queryByTestId("beam-passcode")).toBeNull();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Local Broadcast" })).toBeInTheDocument();
    expect(fake.listenerCount("beam://share-ended")).toBe(0);
  });

  it.each([
    ["failed to bind TCP listener: Address in use (os error 98)", "Failed to bind TCP listener: Address in use (os error 98)"],
    [
      "cannot announce the share on this network: Network is unreachable (os error 101)",
      "No announcement can be sent on this network (it has no route for broadcasts), so no receiver would find the share.",
    ],
  ])("shows a refused share (%s) and stays idle", async (error, shown) => {
    installFakeBridge((cmd) => {
      if (cmd === "beam_start_share") throw error;
      return null;
    });
    openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(screen.queryByText("Local LAN sharing active")).toBeNull();
    expect(screen.getByRole("button", { name: "Start Local Broadcast" })).toBeEnabled();
  });

  it("outside the desktop app seals nothing out and shows nothing", async () => {
    openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Start Local Broadcast" })).toBeEnabled());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByTestId("beam-passcode")).toBeNull();
  });

  it("a share that answers after the dialog closed is stopped", async () => {
    let answer!: (port: number) => void;
    const fake = installFakeBridge((cmd) => (cmd === "beam_start_share" ? new Promise<number>((ok) => (answer = ok)) : null));
    const { view } = openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    await waitFor(() => expect(cmds(fake)).toContain("beam_start_share"));
    view.unmount();
    fake.calls.length = 0;
    await act(async () => answer(40001));
    await waitFor(() => expect(cmds(fake)).toEqual(["beam_stop_share"]));
  });
});

describe("BeamDialog, nearby receive", () => {
  it("lists each share once, pulls with a trimmed passcode and imports", async () => {
    const sealed = await seal({ type: "diagnostics", data: { report: { online: false } } });
    const fake = installFakeBridge((cmd) => (cmd === "beam_pull_payload" ? sealed : null));
    const { onImport } = openDialog();
    await userEvent.click(screen.getByRole("tab", { name: "Receive Payload" }));
    await userEvent.click(screen.getByRole("button", { name: "Scan for Nearby Beams" }));
    expect(screen.getByText(/No active Vextorin broadcasts detected nearby/)).toBeInTheDocument();
    // subscribed first, then listening
    await waitFor(() => expect(cmds(fake)).toEqual(["beam_listen_nearby"]));
    expect(fake.listenerCount("beam://discovered")).toBe(1);

    const share = { ip: "127.0.0.1", name: "Engineers-Subnet-Node", port: 40001 };
    act(() => fake.emit("beam://discovered", share));
    act(() => fake.emit("beam://discovered", share));
    act(() => fake.emit("beam://discovered", { ...share, port: 40002 }));
    act(() => fake.emit("beam://discovered", { ip: "127.0.0.1" }));
    const list = within(screen.getByTestId("beam-heard-list"));
    expect(list.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      expect.stringContaining("127.0.0.1:40001"),
      expect.stringContaining("127.0.0.1:40002"),
    ]);

    await userEvent.click(list.getAllByRole("button", { name: "Pull Payload" })[0]);
    const field = screen.getByRole("textbox", { name: "AES-GCM PASSCODE" });
    expect(field).toHaveFocus();
    const arrow = screen.getByRole("button", { name: "Pull Payload" });
    expect(arrow).toBeDisabled();

    await typeIn(field, `  ${PASS}  `);
    await userEvent.click(arrow);
    expect(await screen.findByRole("status")).toHaveTextContent("Successfully received and imported payload!");
    expect(fake.calls.find((c) => c.cmd === "beam_pull_payload")?.args).toEqual({ ip: "127.0.0.1", port: 40001 });
    expect(onImport).toHaveBeenCalledExactlyOnceWith({ report: { online: false } });
    // back to the list, which keeps what was heard
    expect(screen.getAllByRole("button", { name: "Pull Payload" })).toHaveLength(2);
  });

  it.each([
    [
      "a wrong passcode",
      { type: "diagnostics", data: {} },
      "cosmic-router-secure-packet",
      "Decryption failed. Check the passcode and try again.",
    ],
    ["another type", { type: "connections", data: [] }, PASS, "Data type mismatch: Expected diagnostics, got connections"],
  ])("refuses %s and imports nothing", async (_, envelope, typed, message) => {
    const sealed = await seal(envelope);
    const fake = installFakeBridge((cmd) => (cmd === "beam_pull_payload" ? sealed : null));
    const { onImport } = openDialog();
    await scanAndPick(fake);
    await typeIn(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" }), `${typed}`, true);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(onImport).not.toHaveBeenCalled();
    expect(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" })).toBeEnabled();
  });

  it("shows the back end's pull and listen failures as they come", async () => {
    const fake = installFakeBridge((cmd) => {
      if (cmd === "beam_pull_payload") throw "failed to connect to sender at 127.0.0.1:40001: Connection refused (os error 111)";
      return null;
    });
    openDialog();
    await scanAndPick(fake);
    await typeIn(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" }), `${PASS}`, true);
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to connect to sender at 127.0.0.1:40001");
  });

  it("a listener that cannot bind shows its error", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "beam_listen_nearby") throw "failed to bind UDP listener on port 8282: Address in use (os error 98)";
      return null;
    });
    openDialog();
    await userEvent.click(screen.getByRole("tab", { name: "Receive Payload" }));
    await userEvent.click(screen.getByRole("button", { name: "Scan for Nearby Beams" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to bind UDP listener on port 8282");
  });

  it("Stop Scan drops the subscription, stops listening and forgets the selection", async () => {
    const fake = installFakeBridge();
    openDialog();
    await scanAndPick(fake);
    await typeIn(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" }), "half typed");
    await userEvent.click(screen.getByRole("button", { name: "Back to list" }));
    await userEvent.click(screen.getByRole("button", { name: "Stop Scan" }));
    expect(cmds(fake).at(-1)).toBe("beam_stop_listening");
    expect(fake.listenerCount("beam://discovered")).toBe(0);
    await userEvent.click(screen.getByRole("button", { name: "Scan for Nearby Beams" }));
    expect(screen.getByText(/No active Vextorin broadcasts detected nearby/)).toBeInTheDocument();
  });
});

describe("BeamDialog, frame", () => {
  it("closing while scanning and sharing stops both in the back end", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "beam_start_share" ? 40001 : null));
    openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    await screen.findByText("Local LAN sharing active");
    await scanAndPick(fake);
    fake.calls.length = 0;
    await userEvent.click(screen.getAllByRole("button", { name: "Close" })[0]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(cmds(fake).sort()).toEqual(["beam_stop_listening", "beam_stop_share"]);
    expect(fake.listenerCount("beam://discovered")).toBe(0);
  });

  it("switching tabs clears the banners, switching medium keeps them and each view its state", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "beam_start_share") throw "boom";
      return null;
    });
    openDialog();
    await userEvent.click(screen.getByRole("button", { name: "Start Local Broadcast" }));
    await screen.findByRole("alert");
    await userEvent.click(screen.getByRole("button", { name: "Remote (WAN Passcode)" }));
    expect(screen.getByRole("alert")).toHaveTextContent("boom");
    expect(screen.getByRole("button", { name: "Generate Passcode & Connect" })).toBeVisible();

    await userEvent.click(screen.getByRole("tab", { name: "Receive Payload" }));
    expect(screen.queryByRole("alert")).toBeNull();
    await typeIn(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" }), "kept");
    await userEvent.click(screen.getByRole("button", { name: "Local Subnet (Nearby LAN)" }));
    await userEvent.click(screen.getByRole("button", { name: "Remote (WAN Passcode)" }));
    expect(screen.getByRole("textbox", { name: "AES-GCM PASSCODE" })).toHaveValue("kept");
  });
});
