import { render, waitFor, within } from "@testing-library/react";
import { configure } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { PayloadCipher } from "../../lib/cipher/payloadCipher";
import { BeamDialog } from "./BeamDialog";
import { BEAM_RELAY, channelName } from "./relay";
import { startRelay } from "./testing/relayServer";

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

const DEFAULT_BASE = BEAM_RELAY.base;
const PASS = "laser-vlan-nexus-orbit";
let relay: Awaited<ReturnType<typeof startRelay>>;

beforeEach(async () => {
  relay = await startRelay();
  BEAM_RELAY.base = relay.base;
});

afterEach(async () => {
  BEAM_RELAY.base = DEFAULT_BASE;
  delete window.__VEXTORIN__;
  await relay.close();
});

function openDialog(type: string, payload: string, onImport: (d: unknown) => void = vi.fn()) {
  const view = render(<BeamDialog type={type} payload={payload} onClose={() => view.unmount()} onImport={onImport} />);
  return { view, ui: within(view.container) };
}

async function startSharing(ui: ReturnType<typeof within>) {
  await userEvent.click(ui.getByRole("button", { name: "Remote (WAN Passcode)" }));
  await userEvent.click(ui.getByRole("button", { name: "Generate Passcode & Connect" }));
  await ui.findByText("Encrypted channel ready. Waiting for receiver to connect...");
  return ui.getByTestId("beam-passcode").textContent!;
}

async function startReceiving(ui: ReturnType<typeof within>, typed: string) {
  await userEvent.click(ui.getByRole("tab", { name: "Receive Payload" }));
  await userEvent.click(ui.getByRole("button", { name: "Remote (WAN Passcode)" }));
  await typeIn(ui.getByRole("textbox", { name: "AES-GCM PASSCODE" }), `${typed}`, true);
}

const path = async (passcode: string) => `/wss/v2/1/${await channelName(passcode)}/`;

describe("BeamDialog over a relay", () => {
  it("carries the sealed payload between two dialogs that meet on the passcode's channel", async () => {
    const fake = installFakeBridge();
    const sender = openDialog("diagnostics", '{"target":"127.0.0.1","hops":[{"ttl":1}]}');
    const passcode = await startSharing(sender.ui);
    expect(relay.paths).toEqual([await path(passcode)]);
    // a relay connection ends nearby sharing and listening
    expect(fake.calls.map((c) => c.cmd)).toEqual(expect.arrayContaining(["beam_stop_share", "beam_stop_listening"]));

    const onImport = vi.fn();
    const receiver = openDialog("diagnostics", "null", onImport);
    await startReceiving(receiver.ui, `  ${passcode} `);

    expect(await receiver.ui.findByText("Payload decrypted and imported successfully!")).toBeInTheDocument();
    expect(onImport).toHaveBeenCalledExactlyOnceWith({ target: "127.0.0.1", hops: [{ ttl: 1 }] });
    expect(await sender.ui.findByText("Payload sent and decrypted successfully on remote client!")).toBeInTheDocument();
    expect(sender.ui.getByRole("button", { name: "Generate Passcode & Connect" })).toBeInTheDocument();
    await waitFor(() => expect(relay.count(relay.paths[0])).toBe(0));
  });

  it("the sender hears of success even when the import function closes the receiving dialog", async () => {
    const sender = openDialog("diagnostics", '{"report":null}');
    const passcode = await startSharing(sender.ui);
    let receiver!: ReturnType<typeof openDialog>;
    const onImport = vi.fn(() => receiver.view.unmount());
    receiver = openDialog("diagnostics", "null", onImport);
    await startReceiving(receiver.ui, passcode);
    expect(await sender.ui.findByText("Payload sent and decrypted successfully on remote client!")).toBeInTheDocument();
    expect(onImport).toHaveBeenCalledOnce();
  });

  it.each([
    [
      "another type",
      async () => ({ action: "payload", data: await PayloadCipher.encrypt('{"type":"connections","data":[]}', PASS) }),
      "Data type mismatch: Expected diagnostics, got connections",
    ],
    [
      "another passcode",
      async () => ({ action: "payload", data: await PayloadCipher.encrypt('{"type":"diagnostics","data":1}', "x") }),
      "Decryption failed. Check passcode spelling.",
    ],
    ["a payload that is not a text", async () => ({ action: "payload", data: 42 }), "Decryption failed. Check passcode spelling."],
    ["a frame that is not JSON", async () => "not json", "Decryption failed. Check passcode spelling."],
  ])("refuses %s: no import, no success, connection closed", async (_, frame, message) => {
    const p = await path(PASS);
    const peer = await relay.client(p); // stands in for the sender
    const onImport = vi.fn();
    const receiver = openDialog("diagnostics", "null", onImport);
    await startReceiving(receiver.ui, PASS);
    expect(receiver.ui.getByText("Fetching remote package...")).toBeInTheDocument();
    await waitFor(() => expect(peer.frames).toEqual(['{"action":"ready"}']));
    // frames of other kinds, or JSON that is no message, are passed over
    peer.ws.send('{"action":"ready"}');
    peer.ws.send("5");
    const f = await frame();
    peer.ws.send(typeof f === "string" ? f : JSON.stringify(f));

    expect(await receiver.ui.findByRole("alert")).toHaveTextContent(message);
    expect(onImport).not.toHaveBeenCalled();
    expect(receiver.ui.getByRole("textbox", { name: "AES-GCM PASSCODE" })).toBeInTheDocument();
    await waitFor(() => expect(relay.count(p)).toBe(1));
    expect(peer.frames).toEqual(['{"action":"ready"}']);
  });

  it("an unreachable relay fails both directions with their texts", async () => {
    await relay.close();
    const sender = openDialog("diagnostics", "{}");
    await userEvent.click(sender.ui.getByRole("button", { name: "Remote (WAN Passcode)" }));
    await userEvent.click(sender.ui.getByRole("button", { name: "Generate Passcode & Connect" }));
    expect(await sender.ui.findByRole("alert")).toHaveTextContent("WebSocket connection error");
    expect(sender.ui.getByRole("button", { name: "Generate Passcode & Connect" })).toBeInTheDocument();

    const receiver = openDialog("diagnostics", "null");
    await startReceiving(receiver.ui, PASS);
    expect(await receiver.ui.findByRole("alert")).toHaveTextContent("Failed to connect to remote relay.");
    expect(receiver.ui.getByRole("textbox", { name: "AES-GCM PASSCODE" })).toBeInTheDocument();
  });

  it("Cancel and closing the dialog each end the relay connection", async () => {
    const sender = openDialog("diagnostics", "{}");
    const first = await startSharing(sender.ui);
    await userEvent.click(sender.ui.getByRole("button", { name: "Cancel" }));
    expect(sender.ui.getByRole("button", { name: "Generate Passcode & Connect" })).toBeInTheDocument();
    const firstPath = await path(first);
    await waitFor(() => expect(relay.count(firstPath)).toBe(0));

    const second = await startSharing(sender.ui);
    expect(second).not.toBe(first);
    sender.view.unmount();
    await waitFor(() => expect(relay.count(relay.paths[1])).toBe(0));
    expect(relay.paths[1]).toBe(await path(second));
  });
});
