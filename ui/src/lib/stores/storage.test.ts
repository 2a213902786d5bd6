import { afterEach, describe, expect, it, vi } from "vitest";

// The stores read storage once, when their module loads: load a fresh copy per case.
async function fresh<T>(path: string): Promise<T> {
  vi.resetModules();
  return (await import(path)) as T;
}

function breakStorage() {
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new Error("denied");
  });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new Error("denied");
  });
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  document.documentElement.classList.remove("dark");
});

describe("ModeStore", () => {
  it.each([
    [null, "guided"],
    ["guided", "guided"],
    ["pro", "pro"],
    ["Pro", "guided"],
    ["advanced", "guided"],
  ])("stored %s starts %s", async (stored, mode) => {
    if (stored !== null) localStorage.setItem("vextorin-mode", stored);
    const { ModeStore } = await fresh<typeof import("./mode")>("./mode");
    expect(ModeStore.getState().mode).toBe(mode);
  });

  it("stores every change", async () => {
    const { ModeStore } = await fresh<typeof import("./mode")>("./mode");
    ModeStore.getState().setMode("pro");
    expect(localStorage.getItem("vextorin-mode")).toBe("pro");
  });

  it("starts guided and still switches when storage is unusable", async () => {
    localStorage.setItem("vextorin-mode", "pro");
    breakStorage();
    const { ModeStore } = await fresh<typeof import("./mode")>("./mode");
    expect(ModeStore.getState().mode).toBe("guided");
    ModeStore.getState().setMode("pro");
    expect(ModeStore.getState().mode).toBe("pro");
  });
});

describe("ThemeStore", () => {
  it.each([
    [null, "light", false],
    ["dark", "dark", true],
    ["light", "light", false],
    ["Dark", "light", false],
  ])("stored %s starts %s", async (stored, theme, darkClass) => {
    if (stored !== null) localStorage.setItem("vextorin-theme", stored);
    document.documentElement.classList.add("dark"); // a stale class from the early script must go
    const { ThemeStore } = await fresh<typeof import("./theme")>("./theme");
    expect(ThemeStore.getState().theme).toBe(theme);
    expect(document.documentElement.classList.contains("dark")).toBe(darkClass);
  });

  it("toggles twice back to the start, the class following each step", async () => {
    const { ThemeStore } = await fresh<typeof import("./theme")>("./theme");
    const root = document.documentElement.classList;
    ThemeStore.getState().toggle();
    expect([ThemeStore.getState().theme, root.contains("dark"), localStorage.getItem("vextorin-theme")]).toEqual(["dark", true, "dark"]);
    ThemeStore.getState().toggle();
    expect([ThemeStore.getState().theme, root.contains("dark")]).toEqual(["light", false]);
  });

  it("falls back to light and still toggles when storage is unusable", async () => {
    breakStorage();
    const { ThemeStore } = await fresh<typeof import("./theme")>("./theme");
    ThemeStore.getState().toggle();
    expect(ThemeStore.getState().theme).toBe("dark");
  });
});

describe("LocaleStore", () => {
  type I18nModule = typeof import("../../i18n");

  it.each([
    [null, "en"],
    ["de", "de"],
    ["pt", "en"],
    ["zh", "zh"],
  ])("stored %s starts %s", async (stored, locale) => {
    if (stored !== null) localStorage.setItem("vextorin-locale", stored);
    const { LocaleStore } = await fresh<I18nModule>("../../i18n");
    expect(LocaleStore.getState().locale).toBe(locale);
  });

  it("writes nothing at start and the chosen code on a change", async () => {
    const { LocaleStore, initI18n } = await fresh<I18nModule>("../../i18n");
    initI18n();
    expect(localStorage.getItem("vextorin-locale")).toBeNull();
    LocaleStore.getState().setLocale("fr");
    expect(localStorage.getItem("vextorin-locale")).toBe("fr");
  });

  it("starts English when storage is unreadable", async () => {
    breakStorage();
    const { LocaleStore } = await fresh<I18nModule>("../../i18n");
    expect(LocaleStore.getState().locale).toBe("en");
  });
});
