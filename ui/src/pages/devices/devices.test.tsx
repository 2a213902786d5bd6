import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import i18next from "i18next";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { installFakeBridge } from "../../testing/fakeBridge";
import { nextFrame } from "../../testing/frames";
import { layOutScrollBoxes, rowTop } from "../../kit/testLayout";
import DevicesPage from "./DevicesPage";
import { SnmpStore } from "./SnmpTab";
import { formatSize } from "../../lib/format";
import { DeviceServicesStore, MAX_MESSAGES, MAX_TRANSFERS, SYSLOG_WAIT_MS, splitOids, wireDeviceEvents } from "./store";

initI18n();

const initial = DeviceServicesStore.getState();
const initialSnmp = SnmpStore.getState();
beforeEach(() => {
  DeviceServicesStore.setState(initial, true);
  SnmpStore.setState(initialSnmp, true);
});
afterEach(() => {
  delete window.__VEXTORIN__;
});

const msg = (severity: number | null, message: string) => ({
  facility: severity === null ? null : 1,
  facilityName: severity === null ? null : "user",
  severity,
  severityName: severity === null ? null : ["emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"][severity],
  timestamp: null,
  host: "sw1",
  message,
  raw: message,
});

async function fill(label: string, value: string) {
  const input = screen.getByLabelText(label);
  await userEvent.clear(input);
  await userEvent.paste(value);
}

describe("helpers", () => {
  it.each([
    [0, "0 B"],
    [1023, "1,023 B"],
    [1536, "1.5 KB"],
    [3 * 1024 * 1024, "3.0 MB"],
  ])("formatSize(%d) = %s", (n, text) => expect(formatSize(n)).toBe(text));

  it("writes sizes with the decimal sign of the page's language", async () => {
    await act(() => i18next.changeLanguage("de"));
    try {
      expect(formatSize(1536)).toBe("1,5 KB");
    } finally {
      await act(() => i18next.changeLanguage("en"));
    }
  });

  it("splits OIDs at commas and drops empty pieces", () => {
    expect(splitOids(" 1.3.6.1.2.1.1.5.0, 1.3.6.1.2.1.1.1.0,")).toEqual(["1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.1.0"]);
  });
});

describe("DeviceServicesStore", () => {
  it("keeps the newest 500 transfers and 1000 messages", async () => {
    const fake = installFakeBridge();
    wireDeviceEvents();
    for (let i = 0; i <= MAX_TRANSFERS; i++) {
      fake.emit("tftp://transfer", {
        id: i,
        filename: `f${i}`,
        direction: "read",
        peer: "127.0.0.1:1",
        bytes: i,
        status: "start",
        error: null,
      });
    }
    for (let i = 0; i <= MAX_MESSAGES; i++) fake.emit("syslog://message", msg(6, `m${i}`));
    await nextFrame();
    const s = DeviceServicesStore.getState();
    expect(s.tftpTransfers).toHaveLength(MAX_TRANSFERS);
    expect(s.tftpTransfers[0].filename).toBe(`f${MAX_TRANSFERS}`);
    expect(s.tftpTransfers.at(-1)!.filename).toBe("f1");
    expect(s.syslogMessages).toHaveLength(MAX_MESSAGES);
    expect(s.syslogMessages.at(-1)!.message).toBe("m1");
    expect(new Set(s.syslogMessages.map((m) => m.id)).size).toBe(MAX_MESSAGES);
  });

  it("keeps one row per transfer, updated in place until it ends", () => {
    const fake = installFakeBridge();
    wireDeviceEvents();
    const step = (id: number, filename: string, bytes: number, status: string) =>
      fake.emit("tftp://transfer", { id, filename, direction: "read", peer: "127.0.0.1:5000", bytes, status, error: null });
    step(1, "a.bin", 2048, "start");
    step(2, "b.bin", 10, "start");
    step(1, "a.bin", 2048, "done");
    step(2, "b.bin", 3, "error");
    const rows = DeviceServicesStore.getState().tftpTransfers;
    expect(rows.map((r) => [r.filename, r.status, r.bytes])).toEqual([
      ["b.bin", "error", 3],
      ["a.bin", "done", 2048],
    ]);
  });

  it("a failed start leaves the state alone; a failed stop still shows it stopped", async () => {
    installFakeBridge((cmd) => {
      if (cmd === "tftp_start") throw new Error("Failed to bind UDP :69: Permission denied");
      if (cmd === "syslog_stop") throw new Error("not running");
      return 5140;
    });
    await expect(DeviceServicesStore.getState().startTftp("/srv", 69, false)).rejects.toThrow("Failed to bind");
    expect(DeviceServicesStore.getState().tftpRunning).toBe(false);
    await DeviceServicesStore.getState().startSyslog(5140);
    expect(DeviceServicesStore.getState()).toMatchObject({ syslogRunning: true, syslogPort: 5140 });
    await DeviceServicesStore.getState().stopSyslog();
    expect(DeviceServicesStore.getState()).toMatchObject({ syslogRunning: false, syslogPort: null });
  });
});

describe("DevicesPage", () => {
  it("outside the desktop shell shows the desktop-only notice", () => {
    render(<DevicesPage />);
    expect(screen.getByText("Available in the desktop app")).toBeInTheDocument();
  });

  it("SNMP: a blank host is refused without a call", async () => {
    const fake = installFakeBridge();
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("button", { name: "Get" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Enter the SNMP agent's IP address.");
    expect(fake.calls.filter((c) => c.cmd === "tftp_start")).toHaveLength(0);
  });

  it("SNMP: Get sends split OIDs and the community as typed; quick picks query their OID", async () => {
    const fake = installFakeBridge((cmd) =>
      cmd === "snmp_get" ? [{ oid: "1.3.6.1.2.1.1.5.0", name: "sysName", type: "OctetString", value: "sw1" }] : [],
    );
    render(<DevicesPage />);
    await fill("Agent host (IP)", " 127.0.0.1 ");
    await fill("Community", "public ");
    await fill("OID", "1.3.6.1.2.1.1.5.0, 1.3.6.1.2.1.1.1.0,");
    await userEvent.click(screen.getByRole("button", { name: "Get" }));
    expect(fake.calls.at(-1)).toEqual({
      cmd: "snmp_get",
      args: { host: "127.0.0.1", community: "public ", oids: ["1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.1.0"] },
    });
    expect(await screen.findByText("1 var")).toBeInTheDocument();
    expect(screen.getByRole("cell", { name: "sw1" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "System" }));
    expect(fake.calls.at(-1)).toEqual({ cmd: "snmp_walk", args: { host: "127.0.0.1", community: "public ", oid: "1.3.6.1.2.1.1" } });
    expect(await screen.findByText("No values returned")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "sysName" }));
    expect(fake.calls.at(-1)!.args.oids).toEqual(["1.3.6.1.2.1.1.5.0"]);
  });

  it("SNMP: the page left and shown again keeps what was typed and the last answer", async () => {
    installFakeBridge((cmd) =>
      cmd === "snmp_get" ? [{ oid: "1.3.6.1.2.1.1.5.0", name: "sysName", type: "OctetString", value: "sw1" }] : [],
    );
    const first = render(<DevicesPage />);
    await fill("Agent host (IP)", "127.0.0.1");
    await fill("Community", "private");
    await fill("OID", "1.3.6.1.2.1.1.5.0");
    await userEvent.click(screen.getByRole("button", { name: "Get" }));
    expect(await screen.findByRole("cell", { name: "sw1" })).toBeInTheDocument();
    first.unmount();
    render(<DevicesPage />);
    expect(screen.getByLabelText("Agent host (IP)")).toHaveValue("127.0.0.1");
    expect(screen.getByLabelText("Community")).toHaveValue("private");
    expect(screen.getByLabelText("OID")).toHaveValue("1.3.6.1.2.1.1.5.0");
    expect(screen.getByRole("cell", { name: "sw1" })).toBeInTheDocument();
  });

  it("SNMP: a walk cut at its row cap says so", async () => {
    const rows = (n: number, cut: boolean) =>
      Array.from({ length: n }, (_, i) => ({
        oid: `1.3.6.1.2.1.2.2.1.2.${i + 1}`,
        name: "ifDescr",
        type: "OctetString",
        value: `port${i + 1}`,
        ...(cut && i === n - 1 ? { truncated: true } : {}),
      }));
    let cut = false;
    installFakeBridge((cmd) => (cmd === "snmp_walk" ? rows(3, cut) : []));
    render(<DevicesPage />);
    await fill("Agent host (IP)", "127.0.0.1");
    await userEvent.click(screen.getByRole("button", { name: "Walk" }));
    expect(await screen.findByText("3 vars")).toBeInTheDocument();
    expect(screen.queryByRole("status")).toBeNull();
    cut = true;
    await userEvent.click(screen.getByRole("button", { name: "Walk" }));
    expect(await screen.findByRole("status")).toHaveTextContent("The walk stopped at 3 rows");
  });

  it("TFTP: a port that is not a whole number 1–65535 is refused without a call", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "tftp_start" ? 6900 : null));
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ }));
    await fill("Serve directory", "/srv/tftp");
    for (const bad of ["0", "70000", "6900abc"]) {
      await fill("Port", bad);
      await userEvent.click(screen.getByRole("button", { name: "Start server" }));
      expect(screen.getByRole("alert")).toHaveTextContent("Port must be 1–65535.");
    }
    expect(fake.calls.filter((c) => c.cmd === "tftp_start")).toHaveLength(0);
  });

  it("TFTP: a start shows the serving line with the mode", async () => {
    const fake = installFakeBridge((cmd) => (cmd === "tftp_start" ? 6900 : null));
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ }));
    await fill("Serve directory", "/srv/tftp");
    await userEvent.click(screen.getByRole("button", { name: /Read-only/ }));
    await userEvent.click(screen.getByRole("button", { name: "Start server" }));
    expect(fake.calls.filter((c) => c.cmd === "tftp_start")).toEqual([
      { cmd: "tftp_start", args: { dir: "/srv/tftp", port: 6900, writable: true } },
    ]);
    expect(await screen.findByText("Serving on UDP :6900 (read + write)")).toBeInTheDocument();
    // the keyboard that started it stays on the button, now Stop
    expect(screen.getByRole("button", { name: "Stop" })).toHaveFocus();
  });

  it("TFTP: opened again, the tab shows the running server as the back end reports it", async () => {
    installFakeBridge((cmd) => (cmd === "tftp_status" ? { running: true, dir: "/srv/tftp", port: 6901, writable: true } : null));
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /TFTP Server/ }));
    expect(await screen.findByText("Serving on UDP :6901 (read + write)")).toBeInTheDocument();
    expect(screen.getByLabelText("Serve directory")).toHaveValue("/srv/tftp");
    expect(screen.getByLabelText("Port")).toHaveValue("6901");
    expect(screen.getByRole("button", { name: /Read \+ Write/ })).toHaveAttribute("aria-pressed", "true");
  });

  it("syslog: messages the window dropped are counted in view until cleared", async () => {
    const fake = installFakeBridge();
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /Syslog/ }));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => {
      fake.emit("syslog://message", msg(6, "link up"));
      fake.emit("window://events-dropped", { "syslog://message": 1500, "ping://data": 7 });
      fake.emit("window://events-dropped", { "ping://data": 3 });
      fake.emit("window://events-dropped", { "syslog://message": 25 });
      fake.emit("syslog://dropped", { count: 40 });
    });
    await nextFrame();
    expect(screen.getByRole("status")).toHaveTextContent(
      "Messages not shown (they arrived faster than the window could display them): 1565",
    );
    await userEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("syslog: a flood is taken in one update a frame and only the rows in view are drawn", async () => {
    const fake = installFakeBridge();
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /Syslog/ }));
    let updates = 0;
    const off = DeviceServicesStore.subscribe(() => updates++);
    act(() => {
      for (let i = 0; i < 3 * MAX_MESSAGES; i++) fake.emit("syslog://message", msg(6, `m${i}`));
    });
    expect(updates).toBe(0);
    await nextFrame();
    off();
    expect(updates).toBe(1);
    expect(DeviceServicesStore.getState().syslogMessages[0].message).toBe(`m${3 * MAX_MESSAGES - 1}`);
    const rows = within(screen.getByRole("list", { name: "Messages" })).getAllByRole("listitem");
    expect(rows[0]).toHaveTextContent(`m${3 * MAX_MESSAGES - 1}`);
    expect(rows.length).toBeLessThan(100);
  });

  // The window hands a shown stream on at a reader's pace, a batch of all that came meanwhile.
  it("syslog: read at a reader's pace, the list shows the newest while it follows; scrolled back, nothing moves, is lost or reordered", async () => {
    const ROW = 20;
    const VIEW = 400;
    const restore = layOutScrollBoxes({ view: VIEW, row: ROW, boxes: ["syslog-list"] });
    const told: unknown[] = [];
    (window as { webkit?: unknown }).webkit = { messageHandlers: { vxStreams: { postMessage: (m: unknown) => void told.push(m) } } };
    try {
      const fake = installFakeBridge();
      render(<DevicesPage />);
      await userEvent.click(screen.getByRole("tab", { name: /Syslog/ }));
      expect(told.at(-1)).toEqual({ event: "syslog://message", keep: MAX_MESSAGES, wait: SYSLOG_WAIT_MS });
      let sent = 0;
      const batch = async (n: number) => {
        act(() => {
          for (let i = 0; i < n; i++) fake.emit("syslog://message", msg(6, `m${sent++}`));
        });
        await waitFor(() => expect(DeviceServicesStore.getState().syslogMessages[0].message).toBe(`m${sent - 1}`));
        await nextFrame();
      };
      await batch(1);
      const box = screen.getByTestId("syslog-list");
      // The rows in view, top to bottom.
      const inView = () =>
        Array.from(box.querySelectorAll<HTMLElement>("[data-row]"))
          .map((row) => ({ at: rowTop(row), text: row.textContent ?? "" }))
          .filter((r) => r.at + ROW > box.scrollTop && r.at < box.scrollTop + VIEW)
          .sort((a, b) => a.at - b.at)
          .map((r) => r.text);

      for (let b = 0; b < 3; b++) {
        await batch(180);
        expect(box.scrollTop).toBe(0);
        expect(inView()[0]).toContain(`m${sent - 1}`);
      }

      // Scrolled back to read: the rows read stay put while batches arrive above them.
      fireEvent.wheel(box, { deltaY: 600 });
      act(() => box.scrollTo({ top: 600 }));
      await nextFrame();
      const reading = inView();
      expect(reading.length).toBeGreaterThan(5);
      for (let b = 0; b < 2; b++) {
        await batch(90);
        expect(inView()).toEqual(reading);
      }
      // Every message kept, newest first, none missing or out of order.
      const kept = DeviceServicesStore.getState().syslogMessages.map((m) => m.message);
      expect(kept).toEqual(Array.from({ length: sent }, (_, i) => `m${sent - 1 - i}`));

      // Back at the top, the list follows again.
      act(() => box.scrollTo({ top: 0 }));
      await nextFrame();
      await batch(10);
      expect(box.scrollTop).toBe(0);
      expect(inView()[0]).toContain(`m${sent - 1}`);
    } finally {
      restore();
      delete (window as { webkit?: unknown }).webkit;
    }
  });

  it("syslog: the Errors filter keeps messages without a priority; warnings show in capitals", async () => {
    const fake = installFakeBridge();
    render(<DevicesPage />);
    await userEvent.click(screen.getByRole("tab", { name: /Syslog/ }));
    act(() => {
      fake.emit("syslog://message", msg(null, "raw line"));
      fake.emit("syslog://message", msg(4, "fan speed high"));
      fake.emit("syslog://message", msg(6, "link up"));
    });
    await nextFrame();
    const list = screen.getByRole("list", { name: "Messages" });
    expect(within(list).getByText("WARNING")).toHaveClass("text-warning");
    await userEvent.click(screen.getByRole("button", { name: "Errors" }));
    expect(
      within(list)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([expect.stringContaining("raw line")]);
  });
});
