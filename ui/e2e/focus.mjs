import assert from "node:assert/strict";
import { CONN, installFakeBridge } from "./harness.mjs";

// Waits for the focus on `name`, drawn by a ring (box shadow) or an outline of 2 px or more (a ring eases
// in over a moment); answers what the focus was when that did not come, else null.
async function drawnOn(page, name) {
  const look = (want) => {
    const a = document.activeElement;
    const s = getComputedStyle(a);
    const spread = Math.max(0, ...[...s.boxShadow.matchAll(/0px 0px 0px ([\d.]+)px/g)].map((m) => +m[1]));
    const outline = s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2;
    const f = { name: (a.getAttribute("aria-label") || a.textContent || "").trim(), drawn: spread >= 2 || outline };
    return want === undefined ? f : f.name === want && f.drawn;
  };
  try {
    await page.waitForFunction(look, name, { timeout: 5000 });
    return null;
  } catch {
    return page.evaluate(look);
  }
}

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
      // as a mouse user: the focus on a control they clicked, undrawn, before the question
      await page.getByRole("tab", { name: "Terminal" }).click();
      const row = page.getByRole("listitem").filter({ hasText: "edge-sw" });
      await row.hover();
      await row.getByRole("button", { name: "Delete" }).click();
      await page.getByRole("dialog").waitFor();
      for (const [i, want] of ["Cancel", "Delete", "Cancel", "Delete"].entries()) {
        if (i > 0) await page.keyboard.press("Tab");
        assert.equal(await drawnOn(page, want), null, `after ${i} Tab(s) the focus is on ${want}, drawn`);
      }
    },
  },
];
