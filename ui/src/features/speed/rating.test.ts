import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { compare, initialRegion, regionOptions, updatedText } from "./compare";
import { MLAB_MEDIANS } from "./medians";
import { rateSpeed } from "../../lib/speed/rating";

describe("rateSpeed", () => {
  it.each([
    [600, 1, "Very fast down · weak up", "bad"],
    [50, 5, "Good down · weak up", "warn"],
    [50, 12, "Good", "good"],
    [3, null, "Slow", "bad"],
    [150, 50, "Fast", "good"],
    [10, 2, "Basic", "warn"],
    [10, 1.9, "Basic down · weak up", "bad"],
  ])("%s down, %s up -> %s (%s)", (down, up, label, tone) => {
    expect(rateSpeed(down, up)).toMatchObject({ label, tone });
  });

  it("explains a weak upload with both rates", () => {
    expect(rateSpeed(600, 1)?.text).toBe(
      "Download is very fast (600 Mbps) but upload is only 1.0 Mbps, which can bottleneck video calls, backups, and large uploads.",
    );
    expect(rateSpeed(null, 40)).toBeNull();
  });
});

describe("comparison", () => {
  it.each([
    ["GLOBAL", "US", "en-GB", "GLOBAL"],
    ["DE", null, "", "DE"],
    ["XX", "GB", "en-US", "GB"],
    [null, "gb", "en-US", "US"], // the server country is matched as given (upper case)
    [null, "FR", "de-CH", "CH"], // a server country without medians falls through to the language's region
    [null, null, "en", "GLOBAL"],
  ])("stored %s, server %s, language %s -> %s", (stored, server, lang, region) => {
    expect(initialRegion(stored, server, lang)).toBe(region);
  });

  it.each([
    [129.1, 129.1, "median 129.1 Mbps", "1.0× median", "success"],
    [12.91, 129.1, "median 129.1 Mbps", "10% of median", "warning"],
    [40, 129.1, "median 129.1 Mbps", "31% of median", "neutral"],
    [40, null, "median —", null, "neutral"],
    [null, 19.8, "median 19.8 Mbps", null, "neutral"],
  ])("%s against %s", (measured, median, medianText, ratio, tone) => {
    initI18n();
    expect(compare(measured, median, i18next.getFixedT("en", "common"))).toEqual({ median: medianText, ratio, tone });
  });

  it("reads the comparison in the chosen language", () => {
    initI18n();
    expect(compare(12.91, 129.1, i18next.getFixedT("zh", "common"))).toEqual({
      median: "中位数 129.1 Mbps",
      ratio: "中位数的 10%",
      tone: "warning",
    });
  });

  it("lists Global first, then every code by English name; dates read like Jun 9, 2026 on an English page", () => {
    const list = regionOptions();
    expect(list[0]).toBe("GLOBAL");
    expect(list).toHaveLength(174);
    expect(list.indexOf("DE")).toBeLessThan(list.indexOf("GB")); // Germany before United Kingdom
    expect(Object.keys(MLAB_MEDIANS.countries)).toHaveLength(173);
    expect(MLAB_MEDIANS.countries.VC).toEqual({ down: null, up: 19.8 });
    expect(updatedText(MLAB_MEDIANS.updated)).toBe("Jun 9, 2026");
  });
});
