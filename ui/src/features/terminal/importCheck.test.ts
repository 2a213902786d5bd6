import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { say } from "../../i18n/message";
import { checkBeamedConnections, checkConnectionImport } from "./importCheck";

const rec = (over: Record<string, unknown> = {}) => ({
  name: "core",
  protocol: "ssh",
  host: "10.0.0.1",
  port: 22,
  username: "admin",
  authKind: "password",
  ...over,
});

describe("checkConnectionImport", () => {
  it.each([
    [{}, "Imported data must be an array of connections"],
    [Array.from({ length: 201 }, () => rec()), "Too many connections (max 200)"],
    [[rec(), null], "record 1 is not an object"],
    [[rec(), rec({ protocol: "ftp" })], 'record 1: unknown protocol "ftp"'],
    [[rec({ authKind: "token" })], 'record 0: unknown authKind "token"'],
    [[rec({ protocol: 5 })], '"protocol" must be a string'],
    [[rec({ name: "  " })], 'record 0: "name" must not be empty'],
    [[rec({ host: "h".repeat(256) })], 'record 0: "host" exceeds 255 characters'],
    [[rec({ port: 0 })], 'record 0: "port" must be an integer between 1 and 65535'],
    [[rec({ port: " " })], 'record 0: "port" must be an integer between 1 and 65535'],
    [[rec({ port: 22.5 })], 'record 0: "port" must be an integer between 1 and 65535'],
  ])("rejects %#", (data, error) => {
    expect(checkConnectionImport(data)).toEqual({ ok: false, error, reason: expect.objectContaining({ key: expect.any(String) }) });
  });

  it.each([
    ["zh", [rec(), rec({ port: 0 })], "第 1 条记录：“port”必须是 1 到 65535 之间的整数"],
    ["hi", {}, "आयातित डेटा कनेक्शनों की सूची होना चाहिए"],
    ["de", [rec({ protocol: "rdp" })], "Eintrag 0: unbekanntes Protokoll „rdp“"],
  ])("%s: the reason reads in the language", (lng, data, shown) => {
    initI18n();
    const got = checkConnectionImport(data);
    expect(got.ok ? null : say(got.reason, i18next.getFixedT(lng, "common"))).toBe(shown);
  });

  it("accepts a text port as a number, keeps texts as they came and drops other keys", () => {
    const got = checkConnectionImport([rec({ port: "22", username: "", name: " sw1 ", id: "x", secret: "s" })]);
    expect(got).toEqual({
      ok: true,
      records: [{ name: " sw1 ", protocol: "ssh", host: "10.0.0.1", port: 22, username: "", authKind: "password" }],
    });
  });
});

describe("checkBeamedConnections", () => {
  const conn = { name: "core-sw", protocol: "ssh", host: "127.0.0.1", port: "22", username: "admin", authKind: "password", secret: "x" };
  it.each([
    [{}, { ok: false, error: "Import rejected: Imported data must be an array of connections" }],
    [
      [conn],
      { ok: true, data: [{ name: "core-sw", protocol: "ssh", host: "127.0.0.1", port: 22, username: "admin", authKind: "password" }] },
    ],
  ])("%j", (data, outcome) => {
    expect(checkBeamedConnections(data)).toEqual(outcome);
  });
});
