import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { webcrypto } from "node:crypto";
import { beforeEach } from "vitest";
import { resetKept } from "./kit/useKept";

// The web view has WebCrypto; Node 18 gives neither jsdom's window nor its own
// global scope the digest and key functions (Node 20 has them as a global).
if (!globalThis.crypto?.subtle) {
  Object.defineProperty(globalThis, "crypto", { value: webcrypto, configurable: true, writable: true });
}

// Lazily loaded pages take longer than a second to appear on a busy machine
// (CI builds run beside the tests); waiting longer costs nothing when they are quick.
configure({ asyncUtilTimeout: 10_000 });

// A state update outside act means a test asserts on a screen React has not finished;
// fail that test instead of printing a warning nobody reads.
const reactError = console.error;
console.error = (...args: unknown[]) => {
  if (typeof args[0] === "string" && args[0].includes("not wrapped in act(")) throw new Error(args[0]);
  reactError(...args);
};

// Every test starts as a fresh program: nothing kept from a page another test showed.
beforeEach(() => resetKept());
