import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

// Type imports count too: a circle of modules through a type is still a circle to read and to change.
// the tests run from ui/
const here = join(process.cwd(), "src/features/terminal");
const modules = readdirSync(here).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
const importsOf = (file: string) =>
  [...readFileSync(join(here, file), "utf8").matchAll(/^(?:import|export)[^;]*?from\s+"\.\/([\w.]+)"/gm)].map(
    ([, name]) => modules.find((m) => m.replace(/\.tsx?$/, "") === name.replace(/\.tsx?$/, "")) ?? name,
  );

function findCircle(): string[] | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (file: string): string[] | null => {
    if (state.get(file) === "done") return null;
    if (state.get(file) === "open") return [...path.slice(path.indexOf(file)), file];
    state.set(file, "open");
    path.push(file);
    for (const next of importsOf(file)) {
      const circle = modules.includes(next) ? visit(next) : null;
      if (circle) return circle;
    }
    path.pop();
    state.set(file, "done");
    return null;
  };
  for (const m of modules) {
    const circle = visit(m);
    if (circle) return circle;
  }
  return null;
}

describe("the terminal feature's modules", () => {
  it("import one another without a circle, type imports included", () => {
    expect(modules.length).toBeGreaterThan(5);
    expect(findCircle()).toBeNull();
  });
});
