import { readdirSync } from "node:fs";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Imports flow one way: app -> pages -> features -> lib and kit. Only main.tsx reaches app/.
const folders = (dir) =>
  readdirSync(new URL(dir, import.meta.url), { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);
const pages = folders("./src/pages");
const features = folders("./src/features");

const onlyFrom = (target, allowed, message) => ({
  target: `./src/${target}`,
  from: "./src",
  except: allowed.map((dir) => `./${dir}`),
  message,
});

const zones = [
  onlyFrom("pages", ["pages", "features", "kit", "lib", "i18n", "testing"], "a page imports only features/, kit/, lib/ and i18n/"),
  ...pages.map((page) => ({
    target: `./src/pages/${page}`,
    from: "./src/pages",
    except: [`./${page}`],
    message: "pages do not import each other: what several pages read belongs in features/",
  })),
  onlyFrom("features", ["features", "kit", "lib", "i18n", "testing"], "a feature imports only kit/, lib/ and i18n/"),
  ...features.map((feature) => ({
    target: `./src/features/${feature}`,
    from: "./src/features",
    except: [`./${feature}`],
    message: "features stand alone: what two features share belongs in lib/, or the page (or app/) that uses both composes them",
  })),
  onlyFrom("lib", ["lib", "kit", "testing"], "lib/ imports only lib/ and kit/"),
  onlyFrom("kit", ["kit", "i18n", "testing"], "kit/ imports only kit/"),
  onlyFrom("i18n", ["i18n", "lib"], "i18n/ imports only lib/"),
  onlyFrom("testing", ["testing", "lib"], "the test helpers import only lib/"),
];

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { parser: tseslint.parser },
    linterOptions: { reportUnusedDisableDirectives: "off" },
    // Only the import rules run; the hooks plugin is loaded because the code names its rules.
    plugins: { import: importPlugin, "react-hooks": reactHooks },
    settings: importPlugin.flatConfigs.typescript.settings,
    rules: {
      "import/no-restricted-paths": ["error", { zones }],
      "import/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
  {
    // Events are named and their payloads checked once, in lib/events.ts and each feature's events.ts.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/lib/**", "src/features/*/events.ts", "src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/lib/bridge"],
              importNames: ["listenEvent"],
              message: "subscribe through the feature's events.ts (or lib/events.ts), which checks the payload",
            },
            {
              group: ["**/lib/events"],
              importNames: ["event"],
              message: "declare events in features/<name>/events.ts only",
            },
          ],
        },
      ],
    },
  },
  {
    // Dates and numbers are written for a person in lib/format.ts only, so one language choice reads the same everywhere.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/lib/format.ts", "src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "NewExpression[callee.object.name='Intl'][callee.property.name=/^(DateTimeFormat|NumberFormat)$/]",
          message: "write dates and numbers through lib/format",
        },
      ],
    },
  },
  {
    // The test helpers serve tests only.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}", "src/testing/**", "src/test-setup.ts"],
    rules: {
      "import/no-restricted-paths": [
        "error",
        {
          zones: [
            ...zones,
            { target: "./src", from: "./src/testing", message: "only tests import the test helpers" },
            { target: "./src/kit", from: "./src/i18n", message: "kit/ imports only kit/ (its tests set up the texts)" },
          ],
        },
      ],
    },
  },
);
