import { describe, expect, it } from "vitest";
import { CaptureLog, LOG_LIMIT } from "./captureLog";

describe("CaptureLog", () => {
  it("keeps exactly the newest 500,000 characters", () => {
    const log = new CaptureLog();
    log.append("a".repeat(LOG_LIMIT));
    log.append("b");
    expect(log.size).toBe(LOG_LIMIT);
    const text = log.text();
    expect(text.length).toBe(LOG_LIMIT);
    expect(text.endsWith("ab")).toBe(true);
  });
});
