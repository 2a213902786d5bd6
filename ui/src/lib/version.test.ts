import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect, it } from "vitest";
import { APP_VERSION } from "./version";

it("takes the version from the repository's VERSION file", () => {
  const file = readFileSync(resolve(__dirname, "../../../VERSION"), "utf8").trim();
  expect(APP_VERSION).toBe(file);
  expect(APP_VERSION).toMatch(/^\d+\.\d+\.\d+/);
});
