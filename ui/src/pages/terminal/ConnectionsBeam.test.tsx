import { act, configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { PayloadCipher } from "../../lib/cipher/payloadCipher";
import { installFakeBridge } from "../../testing/fakeBridge";
import { ConnectionsBeam } from "./ConnectionsBeam";

initI18n();
// Sealing runs a 600,000-round key derivation; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });
configure({ asyncUtilTimeout: 30_000 });

afterEach(() => {
  delete window.__VEXTORIN__;
});

const PASS = "laser-vlan-nexus-orbit";
const seal = (envelope: unknown, pass = PASS) => PayloadCipher.encrypt(JSON.stringify(envelope), pass);
const cmds = (fake: ReturnType<typeof installFakeBridge>) => fake.calls.map((c) => c.cmd);

async function typeIn(field: HTMLElement, text: string, submit = false) {
  await userEvent.click(field);
  await userEvent.paste(text);
  if (submit) await userEvent.keyboard("{Enter}");
}

async function scanAndPick(fake: ReturnType<typeof installFakeBridge>) {
  await userEvent.click(screen.getByRole("tab", { name: "Receive Payload" }));
  await userEvent.click(screen.getByRole("button", { name: "Scan for Nearby Beams" }));
  await waitFor(() => expect(cmds(fake)).toContain("beam_listen_nearby"));
  act(() => fake.emit("beam://discovered", { ip: "127.0.0.1", name: "Engineers-Subnet-Node", port: 40001 }));
  await userEvent.click(screen.getByRole("button", { name: "Pull Payload" }));
}

describe("ConnectionsBeam", () => {
  it("passes a connection list through the import check", async () => {
    const good = [{ name: "r1", protocol: "telnet", host: "127.0.0.1", port: 23, username: "", authKind: "none", extra: 1 }];
    const bad = [{ ...good[0], protocol: "rdp" }];
    let next = "";
    const fake = installFakeBridge((cmd) => (cmd === "beam_pull_payload" ? next : null));
    const onImport = vi.fn();
    render(<ConnectionsBeam payload="[]" onClose={() => {}} onImport={onImport} />);
    expect(screen.getByText("connections")).toBeInTheDocument();
    await scanAndPick(fake);
    const field = () => screen.getByRole("textbox", { name: "AES-GCM PASSCODE" });

    next = await seal({ type: "connections", data: bad });
    await typeIn(field(), `${PASS}`, true);
    expect(await screen.findByRole("alert")).toHaveTextContent('Import rejected: record 0: unknown protocol "rdp"');
    expect(onImport).not.toHaveBeenCalled();

    next = await seal({ type: "connections", data: good });
    await userEvent.click(screen.getByRole("button", { name: "Pull Payload" }));
    await screen.findByText("Successfully received and imported payload!");
    expect(onImport).toHaveBeenCalledExactlyOnceWith([
      { name: "r1", protocol: "telnet", host: "127.0.0.1", port: 23, username: "", authKind: "none" },
    ]);
  });
});
