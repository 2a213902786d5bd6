import { describe, expect, it } from "vitest";
import { NAV_ITEMS, SETTINGS_ITEM, findNavItem, isNavActive } from "./nav";

describe("findNavItem", () => {
  it.each([
    ["/", "Health Check"],
    ["/path", "Path Analysis"],
    ["/path/hop/3", "Path Analysis"],
    ["/settings", "Settings"],
    ["/diagnostics", "Diagnostics"],
    ["/nowhere", "Health Check"],
    ["", "Health Check"],
  ])("%s -> %s", (path, label) => {
    expect(findNavItem(path).label).toBe(label);
  });

  it("gives Settings its description", () => {
    expect(findNavItem("/settings").desc).toBe("Preferences, data & updates");
  });
});

describe("isNavActive", () => {
  it.each([
    ["/", "/", true],
    ["/", "/path", false],
    ["/path", "/path", true],
    ["/path", "/path/x", true],
    ["/path", "/pathology", false],
    ["/scan", "/", false],
  ])("item %s on %s is %s", (to, path, active) => {
    expect(isNavActive(to, path)).toBe(active);
  });
});

describe("navigation items", () => {
  it("hold twelve routes in sidebar order with Settings apart", () => {
    expect(NAV_ITEMS.map((i) => i.to)).toEqual([
      "/",
      "/path",
      "/speed",
      "/video",
      "/discovery",
      "/diagnostics",
      "/scan",
      "/devices",
      "/topology",
      "/tools",
      "/terminal",
      "/inbox",
    ]);
    expect(SETTINGS_ITEM.to).toBe("/settings");
  });

  it("use the em dash and middle dot characters", () => {
    expect(findNavItem("/path").desc).toContain("\u2014");
    expect(findNavItem("/devices").desc).toBe("SNMP \u00b7 TFTP \u00b7 Syslog/Traps");
  });
});
