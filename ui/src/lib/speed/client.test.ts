import { afterEach, describe, expect, it, vi } from "vitest";

const test = vi.fn(async () => 0);
vi.mock("@m-lab/ndt7", () => ({ default: { test } }));

import { SPEED_TEST_SETTINGS, speedClient } from "./client";

const saved = SPEED_TEST_SETTINGS.locateUrl;
afterEach(() => {
  SPEED_TEST_SETTINGS.locateUrl = saved;
});

describe("ndt7 client", () => {
  it("asks the configured locate service, with the data policy accepted and our metadata", async () => {
    SPEED_TEST_SETTINGS.locateUrl = "http://127.0.0.1:9/v2/nearest/ndt/ndt7";
    await speedClient()({} as never);
    const [config] = test.mock.calls[0] as unknown as [Record<string, unknown>];
    expect(config).toMatchObject({
      userAcceptedDataPolicy: true,
      loadbalancer: "http://127.0.0.1:9/v2/nearest/ndt/ndt7",
      metadata: { client_name: "network-xuqa", client_version: expect.any(String) },
    });
    expect(String(config.downloadworkerfile)).toContain("ndt7-download-worker");
    expect(String(config.uploadworkerfile)).toContain("ndt7-upload-worker");
  });
});
