import { describe, expect, it } from "vitest";
import type { InterfaceInfo } from "../../lib/stores/interfaces";
import { defaultSweepCidr, detectOs, formatLease, isOpenSecurity, parsePorts, signalBars, sortBySignal } from "./helpers";
import { wifi } from "./wifiFixture";

const iface = (name: string, ipv4: string[], up = true, loopback = false): InterfaceInfo => ({
  name,
  ipv4,
  ipv6: [],
  is_up: up,
  is_loopback: loopback,
});

describe("defaultSweepCidr", () => {
  it.each([
    ["first up non-loopback address", [iface("lo0", ["127.0.0.1"], true, true), iface("en0", ["10.1.2.3"])], "10.1.2.0/24"],
    ["only loopback", [iface("lo0", ["127.0.0.1"], true, true)], null],
    ["no IPv4 address", [iface("en0", [])], null],
    ["down interface skipped", [iface("en0", ["10.0.0.5"], false), iface("en1", ["172.16.4.9"])], "172.16.4.0/24"],
    ["127.x on a normal interface skipped", [iface("en0", ["127.0.1.1", "192.168.7.20"])], "192.168.7.0/24"],
    ["malformed text skipped", [iface("en0", ["10.0.0", "10.9.8.7"])], "10.9.8.0/24"],
    ["empty list", [], null],
  ])("%s", (_, list, want) => {
    expect(defaultSweepCidr(list)).toBe(want);
  });
});

describe("parsePorts", () => {
  it.each([
    ["", []],
    ["   ", []],
    ["22, 80 ,443,", [22, 80, 443]],
    ["1, 65535", [1, 65535]],
    ["0,70000", "Ports must be 1–65535: 0"],
    ["22, 65536", "Ports must be 1–65535: 65536"],
    ["22, abc", "Invalid port: abc"],
    ["80-90", "Invalid port: 80-90"],
    ["-22", "Invalid port: -22"],
  ])("%j -> %j", (text, want) => {
    const got = parsePorts(text);
    expect(got instanceof Error ? got.message : got).toEqual(want);
  });
});
describe("formatLease", () => {
  it.each([
    [86400, "1 d"],
    [7200, "2 h"],
    [90, "90 s"],
    [120, "2 m"],
    [0, "0 d"],
    [null, "—"],
  ])("%j -> %s", (secs, want) => {
    expect(formatLease(secs)).toBe(want);
  });
});

describe("signalBars", () => {
  it.each([
    [-55, 4],
    [-56, 3],
    [-65, 3],
    [-75, 2],
    [-85, 1],
    [-86, 0],
    [null, 0],
  ])("%j dBm -> %d", (signal, bars) => {
    expect(signalBars(signal)).toBe(bars);
  });
});

describe("isOpenSecurity", () => {
  it.each([
    ["Open", true],
    ["None", true],
    ["--", true],
    ["OWE open transition", true],
    ["WPA2 Personal", false],
    ["", false],
    [null, false],
  ])("%j -> %s", (text, want) => {
    expect(isOpenSecurity(text)).toBe(want);
  });
});

describe("sortBySignal", () => {
  it("puts the strongest first and rows without signal last, ties in scan order", () => {
    const sorted = sortBySignal([wifi("a", -70), wifi("b", null), wifi("c", -50), wifi("d", -70)]);
    expect(sorted.map((r) => r.ssid)).toEqual(["c", "a", "d", "b"]);
  });
});

describe("detectOs", () => {
  it.each([
    ["MacIntel", "", "mac"],
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "mac"],
    ["Win32", "", "windows"],
    ["", "Mozilla/5.0 (Windows NT 10.0)", "windows"],
    ["Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["", "", "unknown"],
  ])("%j / %j -> %s", (platform, ua, want) => {
    expect(detectOs(platform, ua)).toBe(want);
  });
});
