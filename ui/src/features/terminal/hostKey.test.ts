import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { englishWords } from "../../i18n/englishWords";
import { hostKeyLines } from "./hostKey";

const FP = "SHA256:abcDEF123";
const plain = (line: string) => line.replace(/\x1b\[\d+m/g, ""); // eslint-disable-line no-control-regex

describe("host-key lines", () => {
  initI18n();

  it.each([
    ["changed", ["⚠ HOST KEY CHANGED for sw1 — refusing (possible MITM)", "  expected SHA256:old", `  received ${FP}`]],
    [
      "store-reset",
      ["⚠ host key store was unreadable and has been reset — previous pins lost", `  verify this fingerprint before trusting sw1: ${FP}`],
    ],
    ["pin-failed", ["⚠ could not save the host key pin for sw1 — change detection is disabled until this is fixed"]],
    ["pinned", [`✓ host key pinned for sw1 — ${FP}`]],
  ])("%s reads in English", (status, lines) => {
    const got = hostKeyLines({ host: "sw1", status, expected: "SHA256:old", got: FP }, i18next.getFixedT("en", "common"));
    expect(got.map(plain)).toEqual(lines);
  });

  it.each(["zh", "hi"])("%s: every status is written in the language, values kept", (lng) => {
    for (const status of ["changed", "store-reset", "pin-failed", "pinned"]) {
      const text = hostKeyLines({ host: "sw1", status, expected: FP, got: FP }, i18next.getFixedT(lng, "common")).map(plain).join("\n");
      expect(text).toContain("sw1");
      expect({ status, english: englishWords(text.replaceAll(FP, "").replaceAll("sw1", "")) }).toEqual({ status, english: [] });
    }
  });
});
