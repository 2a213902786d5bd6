import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { expect, it } from "vitest";
import { APP_VERSION } from "./version";

it("takes the build's version, the one the program and the package show", () => {
  const top = resolve(__dirname, "../../..");
  const build = execFileSync("python3", [resolve(top, "packaging/version.py"), "--source", top], { encoding: "utf8" }).trim();
  expect(APP_VERSION).toBe(build);
  expect(APP_VERSION).toMatch(/^\d+\.\d+\.\d+(\+git\d{8}\.\d+\.[0-9a-f]{7})?$/);
});
