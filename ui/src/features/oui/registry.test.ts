import { gzipSync } from "node:zlib";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  BUILTIN_OUI_COUNT,
  OUI_DB_KEY,
  OUI_UPDATED_KEY,
  ouiRegistrySize,
  ouiRegistryVersion,
  parseMac,
  refreshOuiRegistryDone,
  resetOuiRegistryForTests,
  setOuiRegistryBase,
  subscribeOuiRegistry,
  validOuiTable,
} from "./registry";

const BASE = "http://127.0.0.1:9/oui/";
const FULL = { "00000C": "Cisco Systems, Inc", ABCDEF: "Example Vendor" };

describe("parseMac", () => {
  it.each(["00:00:0c:12:34:56", "00-00-0C-12-34-56", "00000c123456", "0000.0c12.3456"])("%s", (text) => {
    expect(parseMac(text)).toEqual({
      normalized: "00:00:0C:12:34:56",
      oui: "00000C",
      vendor: "Cisco Systems",
      isMulticast: false,
      isLocallyAdministered: false,
      full: true,
    });
  });

  it.each(["", "00:00:0", "0000000", "00000c12345", "00000c1234567", "zz"])("%j is no MAC", (text) => {
    expect(parseMac(text)).toBeNull();
  });

  it("reads an OUI alone and the two flag bits", () => {
    expect(parseMac("00:00:0c")).toMatchObject({ oui: "00000C", full: false, normalized: "00:00:0C" });
    expect(parseMac("01:00:5e:00:00:01")).toMatchObject({ isMulticast: true, isLocallyAdministered: false });
    expect(parseMac("02:00:00:00:00:01")).toMatchObject({ isMulticast: false, isLocallyAdministered: true });
    expect(parseMac("52:54:00:12:34:56")).toMatchObject({ vendor: "QEMU/KVM", isLocallyAdministered: true });
  });
});

it.each([
  [[], false],
  [{}, false],
  [null, false],
  [{ A: 1 }, false],
  [{ A: "x", B: null }, false],
  [{ A: "x" }, true],
])("validOuiTable(%j) is %s", (value, ok) => {
  expect(validOuiTable(value)).toBe(ok);
});

function respond(routes: Record<string, () => Response>) {
  const fetchMock = vi.fn(async (url: string) => {
    const make = routes[url.slice(BASE.length)];
    if (!make) throw new TypeError("Failed to fetch");
    return make();
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const json = (v: unknown) => () => new Response(JSON.stringify(v), { status: 200 });
const gz = (v: unknown) => () => new Response(gzipSync(JSON.stringify(v)), { status: 200 });
const fetched = (m: ReturnType<typeof respond>) => m.mock.calls.map((c) => String(c[0]).slice(BASE.length));

describe("refreshOuiRegistry", () => {
  beforeEach(() => {
    resetOuiRegistryForTests();
    setOuiRegistryBase(BASE);
    localStorage.clear();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("downloads, replaces, notifies and caches the registry with its stamp", async () => {
    const m = respond({ "manifest.json": json({ updated: "2026-12-01", files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz(FULL) });
    const heard = vi.fn();
    subscribeOuiRegistry(heard);
    await refreshOuiRegistryDone();
    expect(fetched(m)).toEqual(["manifest.json", "oui.json.gz"]);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(ouiRegistryVersion()).toBe(1);
    expect(ouiRegistrySize()).toBe(2);
    expect(parseMac("ab:cd:ef:00:00:01")?.vendor).toBe("Example Vendor");
    expect(JSON.parse(localStorage.getItem(OUI_DB_KEY)!)).toEqual(FULL);
    expect(localStorage.getItem(OUI_UPDATED_KEY)).toBe("2026-12-01");
  });

  it("a current cached copy is restored and the large file is not fetched", async () => {
    localStorage.setItem(OUI_DB_KEY, JSON.stringify(FULL));
    localStorage.setItem(OUI_UPDATED_KEY, "s1");
    const m = respond({ "manifest.json": json({ updated: "s1", files: [{ name: "oui.json.gz" }] }) });
    await refreshOuiRegistryDone();
    expect(fetched(m)).toEqual(["manifest.json"]);
    expect(ouiRegistrySize()).toBe(2);
  });

  it("without a stamp in the manifest the file is fetched every time", async () => {
    localStorage.setItem(OUI_DB_KEY, JSON.stringify(FULL));
    localStorage.setItem(OUI_UPDATED_KEY, "s1");
    const m = respond({ "manifest.json": json({ files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz({ A1B2C3: "V" }) });
    await refreshOuiRegistryDone();
    expect(fetched(m)).toEqual(["manifest.json", "oui.json.gz"]);
    expect(ouiRegistryVersion()).toBe(2);
    expect(ouiRegistrySize()).toBe(1);
  });

  it("a corrupt cached copy is ignored and the registry downloaded afresh", async () => {
    localStorage.setItem(OUI_DB_KEY, "[1,2]");
    localStorage.setItem(OUI_UPDATED_KEY, "s1");
    const m = respond({ "manifest.json": json({ updated: "s1", files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz(FULL) });
    await refreshOuiRegistryDone();
    expect(fetched(m)).toEqual(["manifest.json", "oui.json.gz"]);
    expect(ouiRegistryVersion()).toBe(1);
  });

  it.each([
    ["the manifest cannot be fetched", {}],
    ["the manifest fails", { "manifest.json": () => new Response("no", { status: 500 }) }],
    ["the manifest lists no registry file", { "manifest.json": json({ updated: "x", files: [{ name: "other" }] }) }],
    [
      "the file fails",
      { "manifest.json": json({ files: [{ name: "oui.json.gz" }] }), "oui.json.gz": () => new Response("", { status: 404 }) },
    ],
    ["the file is an array", { "manifest.json": json({ files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz(["x"]) }],
    ["the file is an empty object", { "manifest.json": json({ files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz({}) }],
    ["the file has a non-text value", { "manifest.json": json({ files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz({ A: 1 }) }],
    [
      "the file is not gzip JSON",
      {
        "manifest.json": json({ files: [{ name: "oui.json.gz" }] }),
        "oui.json.gz": () => new Response(new Uint8Array([0x1f, 0x8b, 1, 2])),
      },
    ],
  ])("the built-in table stays when %s", async (_, routes) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    respond(routes as Record<string, () => Response>);
    await refreshOuiRegistryDone();
    expect(ouiRegistryVersion()).toBe(0);
    expect(ouiRegistrySize()).toBe(BUILTIN_OUI_COUNT);
    expect(localStorage.getItem(OUI_DB_KEY)).toBeNull();
    warn.mockRestore();
  });

  it("a full store keeps the new table in use and only warns", async () => {
    respond({ "manifest.json": json({ updated: "u", files: [{ name: "oui.json.gz" }] }), "oui.json.gz": gz(FULL) });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await refreshOuiRegistryDone();
    expect(ouiRegistrySize()).toBe(2);
    expect(warn).toHaveBeenCalledWith("OUI database loaded but could not be cached (storage full?).");
  });
});

it("the built-in table has the documented size", () => {
  resetOuiRegistryForTests();
  expect(ouiRegistrySize()).toBe(BUILTIN_OUI_COUNT);
});
