import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import TopologyPage from "./TopologyPage";

initI18n();

afterEach(() => {
  delete window.__VEXTORIN__;
});

/** A sweep that answers when the test says so. */
function heldSweep() {
  let answer: (hosts: unknown) => void = () => undefined;
  const fake = installFakeBridge((cmd) => {
    if (cmd === "list_interfaces") return [];
    if (cmd === "subnet_sweep") return new Promise((resolve) => (answer = resolve));
    return null;
  });
  return { fake, answer: (hosts: unknown) => act(async () => answer(hosts)) };
}

async function scan(block: string) {
  render(
    <MemoryRouter>
      <TopologyPage />
    </MemoryRouter>,
  );
  const field = screen.getByLabelText("LAN subnet (CIDR)");
  await userEvent.clear(field);
  await userEvent.type(field, block);
  await userEvent.click(screen.getByRole("button", { name: "Scan LAN" }));
}

describe("the topology page's LAN scan", () => {
  it.each([
    ["no host", [], "No host answered in 127.0.0.0/30.", "Scan the LAN below to add hosts."],
    ["one host", [{ ip: "127.0.0.2", hostname: null, mac: null, openPorts: [] }], null, "1 host"],
  ])("says it is scanning, then what it found: %s", async (_, hosts, line, card) => {
    const sweep = heldSweep();
    await scan("127.0.0.0/30");
    expect(screen.getByRole("status")).toHaveTextContent("Scanning 127.0.0.0/30…");
    // a block typed while the scan runs does not rename the one being scanned
    await userEvent.type(screen.getByLabelText("LAN subnet (CIDR)"), "0");
    await sweep.answer(hosts);
    expect(screen.queryByText(/Scanning/)).toBeNull();
    if (line) expect(screen.getByRole("status")).toHaveTextContent(line);
    else expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByText(card)).toBeInTheDocument();
    expect(sweep.fake.calls.find((c) => c.cmd === "subnet_sweep")?.args).toEqual({ cidr: "127.0.0.0/30", ports: [] });
  });

  it("shows a failure as an alert, with no busy or empty line", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "subnet_sweep") throw "Invalid CIDR: 127.0.0.0/99";
      return cmd === "list_interfaces" ? [] : null;
    });
    await scan("127.0.0.0/99");
    expect(await screen.findByRole("alert")).toHaveTextContent("127.0.0.0/99");
    expect(screen.queryByRole("status")).toBeNull();
  });
});
