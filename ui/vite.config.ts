import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import license from "rollup-plugin-license";

const require = createRequire(import.meta.url);

// One version for the whole product, the build's as CMake and the package
// take it: VERSION for a release, a snapshot of it for a later commit.
const version = execFileSync(
  "python3",
  [fileURLToPath(new URL("../packaging/version.py", import.meta.url)), "--source", fileURLToPath(new URL("..", import.meta.url))],
  { encoding: "utf8" },
).trim();

// Every package the bundle takes code, styles or fonts from, with its licence
// text: the build of the program turns it into the copyright file and the
// third-party notices. Written beside the output, not into it.
const collected = license({
  thirdParty: {
    includePrivate: false,
    multipleVersions: true,
    output: {
      file: fileURLToPath(new URL("./.build/licenses.json", import.meta.url)),
      template: (deps) =>
        JSON.stringify(
          deps.map((d) => ({
            name: d.name,
            version: d.version,
            license: d.license,
            author: d.author?.text() ?? null,
            homepage: d.homepage ?? null,
            licenseText: d.licenseText,
            noticeText: d.noticeText ?? null,
          })),
          null,
          1,
        ),
    },
  },
});

// Vite moves styles (and the fonts they load) into CSS files and leaves empty
// module stubs behind, which the scan skips; a package a stylesheet pulls in
// with @import is no module at all. Count both.
const styleImport = /@import\s+(?:url\()?["']([^"'./][^"']*)["']/g;
const packageOf = (spec: string) =>
  spec
    .split("/")
    .slice(0, spec.startsWith("@") ? 2 : 1)
    .join("/");
// The page's libraries and each language's texts in chunks of their own, so no
// file grows past the warning limit; everything else is split as Rollup sees fit
// (pages are loaded on first use).
const shellLibraries = /node_modules\/(react|react-dom|scheduler|react-router|i18next|react-i18next|zustand|clsx|tailwind-merge)\//;
const texts = /\/src\/.*\/(?:locales|errors)\/([a-z]{2})\.ts$/;
function manualChunks(id: string): string | undefined {
  if (shellLibraries.test(id)) return "libraries";
  const language = texts.exec(id)?.[1];
  return language ? `texts-${language}` : undefined;
}

const licenses: Plugin = {
  ...collected,
  renderChunk(code, chunk, options) {
    const modules: typeof chunk.modules = {};
    for (const [id, mod] of Object.entries(chunk.modules)) {
      const isStyle = /\.css(\?|$)/.test(id);
      modules[id] = isStyle ? { ...mod, renderedLength: Math.max(mod.renderedLength, 1) } : mod;
      if (!isStyle || !existsSync(id)) continue;
      for (const [, spec] of readFileSync(id, "utf8").matchAll(styleImport)) {
        const pkg = require.resolve(`${packageOf(spec)}/package.json`, { paths: [dirname(id)] });
        modules[pkg] = { ...mod, renderedLength: 1 };
      }
    }
    const render = collected.renderChunk as unknown as (this: unknown, ...args: unknown[]) => string | null;
    return render.call(this, code, { ...chunk, modules }, options);
  },
};

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), licenses],
  define: { __APP_VERSION__: JSON.stringify(version) },
  build: {
    outDir: "dist",
    // The browsers Vite 7 aims at by default (the web view is far newer):
    // Vite 6 would lower the code and styles for older ones.
    target: ["chrome107", "edge107", "firefox104", "safari16"],
    emptyOutDir: true,
    // The page policy forbids data: URIs for fonts and scripts: everything stays a file.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: { output: { manualChunks } },
  },
  test: {
    environment: "jsdom",
    // Worker threads start and tear down each file's page quicker than
    // child processes; every file keeps its own module graph.
    pool: "threads",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./src/test-setup.ts"],
    css: false,
    testTimeout: 30_000,
  },
});
