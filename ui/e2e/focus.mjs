import assert from "node:assert/strict";
import { CONN, installFakeBridge } from "./harness.mjs";

// The focused element: its name and whether a ring (box shadow) or outline of 2 px or more draws it.
const focused = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    const s = getComputedStyle(a);
    const spread = Math.max(0, ...[...s.boxShadow.matchAll(/0px 0px 0px ([\d.]+)px/g)].map((m) => +m[1]));
    const outline = s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2;
    return { name: (a.getAttribute("aria-label") || a.textContent || "").trim(), drawn: spread >= 2 || outline };
  });

export const focusTests = [
  {
    name: "focus: a question opened by a click draws its focused answer, as it shows and after every Tab",
    async run({ context, page, url }) {
      await installFakeBridge(context, {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN, { ...CONN, id: "c2", name: "edge-sw" }],
      });
      await context.addInitScript(() => localStorage.setItem("vextorin-mode", "pro"));
      await page.goto(`${url}#/terminal`);
      const row = page.getByRole("listitem").filter({ hasText: "edge-sw" });
      await row.hover();
      await row.getByRole("button", { name: "Delete" }).click();
      await page.getByRole("dialog").waitFor();
      for (const [i, want] of ["Cancel", "Delete", "Cancel", "Delete"].entries()) {
        if (i > 0) await page.keyboard.press("Tab");
        const f = await focused(page);
        assert.equal(f.name, want, `after ${i} Tab(s)`);
        assert.ok(f.drawn, `after ${i} Tab(s) the focus on ${f.name} is drawn`);
      }
    },
  },
];
