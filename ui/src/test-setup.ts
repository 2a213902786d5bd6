import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Lazily loaded pages take longer than a second to appear on a busy machine
// (CI builds run beside the tests); waiting longer costs nothing when they are quick.
configure({ asyncUtilTimeout: 10_000 });
