import { describe, expect, it, vi } from "vitest";
import { PayloadCipher } from "../../lib/cipher/payloadCipher";
import { checkEnvelope, openEnvelope, sealEnvelope } from "./envelope";
import { BEAM_RELAY, CHANNEL_ITERATIONS, CHANNEL_SALT, channelName, parseRelayMessage, relayUrl } from "./relay";

// Every sealing runs a 600,000-round key derivation; leave room on a busy machine.
vi.setConfig({ testTimeout: 90_000 });

describe("relay channel", () => {
  // Made with Python's hashlib.pbkdf2_hmac, not with this code; never the plain SHA-256
  // ("a351509114e95ef7" for the first), which anyone could invert over the passcode space.
  it.each([
    ["cosmic-router-secure-packet", "6f261a79ecbcbfa7"],
    ["laser-vlan-nexus-orbit", "17b1bb4a9da4beff"],
    ["abacus-zoom-t-shirt-yo-yo", "11a61f663ac36a3a"],
  ])("%s meets on %s", async (passcode, channel) => {
    expect(await channelName(passcode)).toBe(channel);
  });

  it("derives the channel slowly under its own fixed salt", () => {
    expect([CHANNEL_SALT, CHANNEL_ITERATIONS]).toEqual(["vextorin beam relay channel v2", 600_000]);
  });

  it("puts the channel in the relay path", () => {
    expect(relayUrl("a351509114e95ef7")).toBe(`${BEAM_RELAY.base}/wss/v2/1/a351509114e95ef7/`);
    expect(BEAM_RELAY.base).toMatch(/^wss:\/\//);
  });

  it.each([
    [undefined, null],
    ["not json", null],
    ['{"action":', null],
    ["5", {}],
    ["[1]", {}],
    ['{"action":"ready"}', { action: "ready" }],
    ['{"action":"payload","data":"abc"}', { action: "payload", data: "abc" }],
  ])("reads frame %j as %j", (frame, msg) => {
    expect(parseRelayMessage(frame)).toEqual(msg);
  });
});

describe("envelope", () => {
  it("seals the parsed payload under its type and opens it again", async () => {
    const sealed = await sealEnvelope("diagnostics", '{"target":"127.0.0.1","hops":[]}', "pass");
    expect(JSON.parse(await PayloadCipher.decrypt(sealed, "pass"))).toEqual({
      type: "diagnostics",
      data: { target: "127.0.0.1", hops: [] },
    });
    expect(await openEnvelope(sealed, "pass")).toEqual({ type: "diagnostics", data: { target: "127.0.0.1", hops: [] } });
  });

  it("refuses a payload that is not JSON, and opened text that is not JSON", async () => {
    await expect(sealEnvelope("diagnostics", "{oops", "pass")).rejects.toThrow();
    await expect(openEnvelope(await PayloadCipher.encrypt("not json", "pass"), "pass")).rejects.toThrow();
  });

  const conn = { name: "core-sw", protocol: "ssh", host: "127.0.0.1", port: "22", username: "admin", authKind: "password", secret: "x" };
  it.each([
    ["diagnostics", { type: "diagnostics", data: { report: null } }, { ok: true, data: { report: null } }],
    ["diagnostics", { type: "diagnostics" }, { ok: true, data: undefined }],
    ["diagnostics", { type: "connections", data: [] }, { ok: false, error: "Data type mismatch: Expected diagnostics, got connections" }],
    ["connections", { data: [] }, { ok: false, error: "Data type mismatch: Expected connections, got " }],
    ["connections", "just text", { ok: false, error: "Data type mismatch: Expected connections, got " }],
    ["connections", { type: "connections", data: [conn] }, { ok: true, data: [conn] }],
  ])("a %s dialog given %j", (dialogType, envelope, outcome) => {
    expect(checkEnvelope(dialogType, envelope)).toEqual(outcome);
  });

  it("lets the page's check decide on data of the right type, and only then", () => {
    const check = vi.fn((data: unknown) =>
      Array.isArray(data) && data.length ? { ok: true as const, data: data.length } : { ok: false as const, error: "empty" },
    );
    expect(checkEnvelope("connections", { type: "connections", data: [conn] }, check)).toEqual({ ok: true, data: 1 });
    expect(checkEnvelope("connections", { type: "connections", data: [] }, check)).toEqual({ ok: false, error: "empty" });
    expect(checkEnvelope("connections", { type: "diagnostics", data: [conn] }, check)).toEqual({
      ok: false,
      error: "Data type mismatch: Expected connections, got diagnostics",
    });
    expect(check).toHaveBeenCalledTimes(2);
  });
});
