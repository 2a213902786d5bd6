// Walks every page and tab in Chinese and Hindi and fails on English words outside an explicit
// allow-list: the scripts share no letters with English, so any Latin word left is either a name
// the list allows or a text that escaped translation.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { CONN, installFakeBridge } from "./harness.mjs";

const IFACES = [
  { name: "eth0", description: null, ipv4: ["192.0.2.10"], ipv6: [], mac: "52:54:00:aa:bb:cc", is_up: true, is_loopback: false },
];

const ROUTES = [
  "/",
  "/path",
  "/speed",
  "/video",
  "/discovery",
  "/diagnostics",
  "/scan",
  "/devices",
  "/topology",
  "/tools",
  "/terminal",
  "/inbox",
  "/settings",
];

const KEPT = JSON.parse(readFileSync(new URL("../src/i18n/keptEnglish.json", import.meta.url), "utf8"));

// Names of protocols, standards, formats, brands and units: the same in every language. The
// resource check (src/i18n/i18n.test.ts) reads the same list.
const WORDS = new Set(KEPT.words);

// Texts the product keeps in English in every language, each group with its reason and the routes
// that show it, from the same list; and the saved connection of the fixture, which is user data.
const PHRASES = new Map([...KEPT.page.flatMap((g) => g.texts.map((text) => [text, g.routes])), [CONN.name, ["/terminal"]]]);

const allowedOn = (text, where) => PHRASES.get(text)?.some((r) => where.startsWith(r));

// Regions of the page that hold no interface text: navigation (fixed English), data shown in the
// monospaced face (addresses, hashes, generated values), the terminal, and the language picker.
const SKIP = [
  "nav",
  "aside a[href]",
  "[data-testid=topbar-title]",
  "[data-testid=topbar-desc]",
  ".font-mono",
  "code",
  "pre",
  ".xterm",
  "option",
  "[lang=en]:not(html)",
  "script",
  "style",
].join(",");

/** `typed`: values the test itself entered, which messages quote back as data. */
async function englishOnScreen(page, where, typed = []) {
  const found = await page.evaluate(
    ({ skip }) => {
      const out = [];
      const visible = (el) => el.getClientRects().length > 0 && !el.closest(skip);
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      while (walker.nextNode()) {
        const el = walker.currentNode.parentElement;
        const text = walker.currentNode.textContent.trim();
        if (el && text && visible(el)) out.push(text);
      }
      for (const el of document.querySelectorAll("[title],[placeholder],[aria-label],[aria-description]")) {
        if (el.closest(skip)) continue;
        for (const a of ["title", "placeholder", "aria-label", "aria-description"]) {
          const v = el.getAttribute(a);
          if (v && v.trim()) out.push(v.trim());
        }
      }
      return out;
    },
    { skip: SKIP },
  );
  const bad = [];
  for (const text of found) {
    if (allowedOn(text, where)) continue;
    const said = typed.reduce((rest, v) => rest.split(v).join(" "), text);
    // Words with digits are values (identifiers, addresses, sizes), not texts.
    const words = (said.match(/[A-Za-z][A-Za-z0-9._+-]*[A-Za-z0-9]/g) ?? []).filter(
      (w) => !/\d/.test(w) && !WORDS.has(w) && !allowedOn(w, where),
    );
    if (words.length) bad.push(`${where}: "${text}" (${words.join(", ")})`);
  }
  return bad;
}

/** Collects the page, then every tab in turn (tabs revealed by a tab included). */
async function sweepTabs(page, where) {
  const bad = await englishOnScreen(page, where);
  const seen = new Set();
  for (let round = 0; round < 3; round++) {
    const tabs = page.getByRole("tab");
    const n = await tabs.count();
    let clicked = false;
    for (let i = 0; i < n; i++) {
      const tab = tabs.nth(i);
      const name = `${(await tab.textContent()).trim()}#${i}`;
      if (seen.has(name) || !(await tab.isVisible())) continue;
      seen.add(name);
      await tab.click();
      await page.waitForTimeout(150);
      bad.push(...(await englishOnScreen(page, `${where} [${name}]`)));
      clicked = true;
    }
    if (!clicked) break;
  }
  return bad;
}

async function startIn(context, lang, mode, fixtures) {
  // The capture-driver check is left unanswered, as in the browser preview.
  await installFakeBridge(context, { list_interfaces: IFACES, ...fixtures });
  await context.addInitScript(
    ({ l, m }) => {
      if (sessionStorage.getItem("vx-seeded")) return;
      sessionStorage.setItem("vx-seeded", "1");
      localStorage.setItem("vextorin-locale", l);
      localStorage.setItem("vextorin-mode", m);
    },
    { l: lang, m: mode },
  );
}

function report(bad) {
  const unique = [...new Set(bad)];
  // The runner shows only the head of an error: list every finding first.
  for (const line of unique) console.log(`     english: ${line}`);
  assert.equal(unique.length, 0, `${unique.length} English texts left on screen`);
}

export const languageTests = ["zh", "hi"].flatMap((lang) => [
  {
    name: `${lang}: every page and tab of the advanced shell is free of English`,
    async run({ context, page, url }) {
      await startIn(context, lang, "pro", { vault_status: { exists: true, unlocked: true }, list_connections: [CONN] });
      const bad = [];
      for (const route of ROUTES) {
        await page.goto(`${url}#${route}`);
        await page.locator("main h1").first().waitFor();
        await page.waitForTimeout(300);
        bad.push(...(await sweepTabs(page, route)));
      }
      await page.goto(`${url}#/path`);
      await page.locator("main button:has(svg.lucide-radio)").click();
      await page.getByRole("dialog").waitFor();
      bad.push(...(await sweepTabs(page, "/path beam dialog")));
      report(bad);
    },
  },
  {
    name: `${lang}: the guided shell's tabs are free of English`,
    async run({ context, page, url }) {
      await startIn(context, lang, "guided", {});
      await page.goto(url);
      await page.locator("main h1").first().waitFor();
      const bad = await sweepTabs(page, "guided");
      report(bad);
    },
  },
  {
    name: `${lang}: the back end's errors (DNS, SNMP, a system error under its lead) read in the language`,
    async run({ context, page, url }) {
      await startIn(context, lang, "pro", {
        dns_lookup: { err: "no records found for nowhere.example A (NXDOMAIN)" },
        snmp_get: { err: "SNMP get failed: operation timed out" },
        snmp_walk: { err: "'127.0.0.1:16161' is not a valid IP address" },
        tftp_start: { err: "Cannot access directory '/srv/tftp': Permission denied (os error 13)" },
      });
      const bad = [];
      const TYPED = ["nowhere.example", "/srv/tftp"];
      // Each step's alert is a new one: wait until the alerts on screen change.
      const alertAfter = async (where, act) => {
        const before = (await page.getByRole("alert").allTextContents()).join("|");
        await act();
        await page.waitForFunction(
          (prev) => [...document.querySelectorAll("[role=alert]")].map((a) => a.textContent).join("|") !== prev,
          before,
        );
        bad.push(...(await englishOnScreen(page, where, TYPED)));
      };
      await page.goto(`${url}#/diagnostics`);
      await page.locator("main h1").first().waitFor();
      const name = page.locator("main input").first();
      await name.fill("nowhere.example");
      await alertAfter("/diagnostics dns error", () => name.press("Enter"));

      await page.goto(`${url}#/devices`);
      await page.locator("main h1").first().waitFor();
      const host = page.locator('main input[placeholder="192.168.1.1"]');
      await host.fill("127.0.0.1:16161");
      // Enter walks, as the highlighted button does; Get is its own button.
      await alertAfter("/devices snmp walk error", () => host.press("Enter"));
      // An agent the page takes, so that Get reaches the back end and its error is the one read.
      await host.fill("127.0.0.1");
      const get = { zh: "获取", hi: "मान पढ़ें" }[lang];
      await alertAfter("/devices snmp get error", () => page.getByRole("button", { name: get, exact: true }).click());

      await page.getByRole("tab").nth(1).click();
      await page.locator('main input[placeholder="/home/me/tftproot"]').fill("/srv/tftp");
      const start = { zh: "启动服务器", hi: "सर्वर शुरू करें" }[lang];
      await alertAfter("/devices tftp error", () => page.getByRole("button", { name: start }).click());
      const alerts = await page.getByRole("alert").allTextContents();
      // The system error keeps the folder it is about.
      assert.ok(
        alerts.some((a) => a.includes("/srv/tftp")),
        alerts.join(" | "),
      );
      report(bad);
    },
  },
  {
    name: `${lang}: a locked vault, and the back end's refusal, read in the language`,
    async run({ context, page, url }) {
      await startIn(context, lang, "pro", {
        vault_status: { exists: true, unlocked: false },
        vault_unlock: { err: "Wrong master password" },
      });
      await page.goto(`${url}#/terminal`);
      await page.locator("main h1").first().waitFor();
      await page.locator("input[type=password]").first().waitFor();
      const bad = await englishOnScreen(page, "vault locked");
      await page.locator("input[type=password]").first().fill("correct horse battery");
      await page.locator("input[type=password]").first().press("Enter");
      const shown = { zh: "主密码错误", hi: "मास्टर पासवर्ड गलत है" }[lang];
      await page.getByRole("alert").filter({ hasText: shown }).waitFor();
      bad.push(...(await englishOnScreen(page, "vault refused")));
      report(bad);
    },
  },
]);

// Errors users met in English, each on the page that sends it, read in every other language:
// the English lead is gone and the names in it are kept.
const MET = [
  {
    cmd: "dns_lookup",
    err: "Could not resolve 'norecords.test': No address associated with hostname",
    keep: "norecords.test",
    gone: "No address associated",
  },
  { cmd: "snmp_get", err: "Invalid OID '1.3.x': invalid sub-identifier at index 2", keep: "1.3.x", gone: "sub-identifier" },
  { cmd: "snmp_walk", err: "Device or resource busy", keep: "", gone: "resource busy" },
  { cmd: "tftp_start", err: "'/srv/tftp' is not a directory", keep: "/srv/tftp", gone: "not a directory" },
];

export const errorLanguageTests = ["de", "fr", "es", "it", "zh", "hi"].map((lang) => ({
  name: `${lang}: the back end's errors users met in English read in the language`,
  async run({ context, page, url }) {
    await startIn(context, lang, "pro", Object.fromEntries(MET.map((m) => [m.cmd, { err: m.err }])));
    const shown = [];
    const alertAfter = async (act) => {
      const before = (await page.getByRole("alert").allTextContents()).join("|");
      await act();
      await page.waitForFunction(
        (prev) => [...document.querySelectorAll("[role=alert]")].map((a) => a.textContent).join("|") !== prev,
        before,
      );
      shown.push((await page.getByRole("alert").allTextContents()).join(" | "));
    };
    await page.goto(`${url}#/diagnostics`);
    await page.locator("main h1").first().waitFor();
    const name = page.locator("main input").first();
    await name.fill("norecords.test");
    await alertAfter(() => name.press("Enter"));

    await page.goto(`${url}#/devices`);
    await page.locator("main h1").first().waitFor();
    const host = page.locator('main input[placeholder="192.168.1.1"]');
    await host.fill("127.0.0.1");
    await page.locator('main input[placeholder="1.3.6.1.2.1.1"]').fill("1.3.x");
    // Get is its own button; Enter walks, as the highlighted button does.
    const get = { de: "Abfragen", fr: "Lire", es: "Obtener", it: "Leggi", zh: "获取", hi: "मान पढ़ें" }[lang];
    await alertAfter(() => page.getByRole("button", { name: get, exact: true }).click());
    await alertAfter(() => host.press("Enter"));

    await page.getByRole("tab").nth(1).click();
    await page.locator('main input[placeholder="/home/me/tftproot"]').fill("/srv/tftp");
    const start = {
      de: "Server starten",
      fr: "Démarrer le serveur",
      es: "Iniciar servidor",
      it: "Avvia server",
      zh: "启动服务器",
      hi: "सर्वर शुरू करें",
    }[lang];
    await alertAfter(() => page.getByRole("button", { name: start }).click());

    MET.forEach((m, i) => {
      assert.ok(!shown[i].includes(m.gone), `${m.cmd}: ${shown[i]}`);
      assert.ok(shown[i].includes(m.keep), `${m.cmd} keeps ${m.keep}: ${shown[i]}`);
    });
    if (lang === "zh" || lang === "hi") report(await englishOnScreen(page, "/devices errors", ["/srv/tftp"]));
  },
}));

// Hindi in the monospaced face and in the terminal's font list is drawn with a Devanagari face
// (the bundled one), never with the missing-glyph box of a face that has no such letters.
const TERMINAL_FONTS = readFileSync(new URL("../src/pages/terminal/TerminalPane.tsx", import.meta.url), "utf8").match(
  /TERMINAL_FONTS =\s*"([^"]+)"/,
)[1];

export const devanagariFontTests = [
  {
    name: "hi: monospaced text and the terminal's fonts draw Devanagari with a Devanagari face",
    async run({ context, page, url }) {
      await startIn(context, "hi", "pro", {});
      await page.goto(`${url}#/path`);
      await page.locator("main h1").first().waitFor();
      await page.evaluate((terminal) => {
        for (const [id, style] of [
          ["vx-mono", ""],
          ["vx-term", `font-family: ${terminal}`],
        ]) {
          const el = document.createElement("div");
          el.id = id;
          if (!style) el.className = "font-mono";
          el.setAttribute("style", style);
          el.textContent = "इंटरफ़ेस eth0 पर सुन रहा है";
          document.querySelector("main").append(el);
        }
      }, TERMINAL_FONTS);
      await page.evaluate(() => document.fonts.ready);
      const cdp = await context.newCDPSession(page);
      await cdp.send("DOM.enable");
      await cdp.send("CSS.enable");
      const { root } = await cdp.send("DOM.getDocument");
      for (const id of ["vx-mono", "vx-term"]) {
        const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: `#${id}` });
        const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
        // The Latin letters come from the monospaced face; the Devanagari ones from the bundled face.
        assert.ok(
          fonts.some((f) => f.familyName === "Poppins" && f.isCustomFont && f.glyphCount >= 10),
          `${id}: ${JSON.stringify(fonts)}`,
        );
      }
    },
  },
];

// How much of a select's own width its text may use: the arrow and the padding take the rest.
const SELECT_CHROME = 28;

/** Each select under `scope` whose chosen text is wider than the room it is given. */
async function cutSelects(page, scope) {
  return page.evaluate(
    ({ scope, chrome }) => {
      const ctx = document.createElement("canvas").getContext("2d");
      const out = [];
      for (const el of document.querySelectorAll(`${scope} select`)) {
        if (!el.getClientRects().length) continue;
        const s = getComputedStyle(el);
        ctx.font = `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
        const text = el.selectedOptions[0]?.textContent ?? "";
        if (ctx.measureText(text).width > el.clientWidth - chrome) out.push(`${text} (${el.clientWidth}px)`);
      }
      return out;
    },
    { scope, chrome: SELECT_CHROME },
  );
}

/** Each tab whose label runs over more than one line (a word broken). */
async function brokenTabs(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[role=tab]")]
      .filter((tab) => tab.getClientRects().length)
      .filter((tab) => {
        const walker = document.createTreeWalker(tab, NodeFilter.SHOW_TEXT);
        while (walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(walker.currentNode);
          const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          if (lines.size > 1) return true;
        }
        return false;
      })
      .map((tab) => tab.textContent.trim()),
  );
}

/** The top bar's tooltips, each shown by hovering its button, that leave the window or wrap more
 * than their words need (a word a line at the window's edge). */
async function brokenTooltips(page) {
  const out = [];
  const buttons = page.locator("header button");
  for (let i = 0; i < (await buttons.count()); i++) {
    const button = buttons.nth(i);
    if (!(await button.isVisible())) continue;
    await button.hover();
    const tip = page.getByRole("tooltip");
    if ((await tip.count()) === 0) continue;
    const bad = await tip.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const s = getComputedStyle(el);
      const ctx = document.createElement("canvas").getContext("2d");
      ctx.font = s.font;
      const pad = parseFloat(s.paddingLeft) + parseFloat(s.paddingRight);
      const room = Math.min(320, innerWidth - 16) - pad;
      const lines = Math.round((r.height - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom)) / parseFloat(s.lineHeight));
      const need = Math.ceil(ctx.measureText(el.textContent).width / room);
      const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
      return inside && lines <= need ? null : `${el.textContent}: ${lines} lines, ${Math.round(r.left)}..${Math.round(r.right)}`;
    });
    if (bad) out.push(bad);
    await page.mouse.move(0, 300);
  }
  return out;
}

export const layoutTests = ["en", "de", "fr", "es", "it", "zh", "hi"].map((lang) => ({
  name: `${lang}: the top bar shows its labels whole, and at the smallest window tabs and selects keep their words`,
  async run({ context, page, url }) {
    await startIn(context, lang, "pro", {});
    await page.goto(`${url}#/path`);
    await page.locator("main h1").first().waitFor();
    assert.deepEqual(await cutSelects(page, "header"), [], "top bar at 1280 x 832");
    await page.setViewportSize({ width: 980, height: 640 });
    await page.waitForTimeout(200);
    assert.deepEqual(await cutSelects(page, "main"), [], "Path Analysis at 980 x 640");
    await page.goto(`${url}#/scan`);
    await page.locator("main h1").first().waitFor();
    await page.waitForTimeout(200);
    assert.deepEqual(await brokenTabs(page), [], "LAN Scan tabs at 980 x 640");
    await page.setViewportSize({ width: 1024, height: 600 });
    await page.waitForTimeout(200);
    assert.deepEqual(await brokenTooltips(page), [], "top bar tooltips at 1024 x 600");
  },
}));

/** Pairs of controls under `scope` whose boxes overlap (a slider under a select, a button over a field). */
async function overlappingControls(page, scope) {
  return page.evaluate((scope) => {
    const boxes = [...document.querySelectorAll(`${scope} :is(input, select, button, textarea)`)]
      .filter((el) => el.getClientRects().length)
      .map((el) => ({ el, r: el.getBoundingClientRect() }));
    const name = (el) => `${el.tagName.toLowerCase()}[${el.getAttribute("aria-label") ?? el.textContent.trim() ?? ""}]`;
    const out = [];
    boxes.forEach((a, i) =>
      boxes.slice(i + 1).forEach((b) => {
        const x = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
        const y = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
        if (x > 1 && y > 1) out.push(`${name(a.el)} / ${name(b.el)}`);
      }),
    );
    return out;
  }, scope);
}

/** How the Path Analysis form holds: the target field's room for text, in characters, and the
 * controls that stick out of the form's card. */
async function pathForm(page) {
  return page.evaluate(() => {
    const form = document.querySelector("main form");
    const card = form.parentElement.getBoundingClientRect();
    const target = form.querySelector("input");
    const s = getComputedStyle(target);
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    const room = target.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    const outside = [...form.querySelectorAll("input, select, button")]
      .filter((el) => {
        const r = el.getBoundingClientRect();
        return r.left < card.left - 1 || r.right > card.right + 1;
      })
      .map((el) => el.textContent.trim() || el.tagName);
    return { chars: room / ctx.measureText("0").width, outside };
  });
}

/** A field's room for text, in characters of its own font. */
async function fieldChars(locator) {
  return locator.evaluate((input) => {
    const s = getComputedStyle(input);
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    return (input.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight)) / ctx.measureText("0").width;
  });
}

/** The buttons of the QR card that stick out of it. */
async function qrButtonsOutside(page) {
  return page.evaluate(() => {
    const img = [...document.querySelectorAll("main [role=tabpanel] button")].filter((b) => b.getClientRects().length);
    return img
      .filter((b) => {
        const card = b.parentElement.parentElement.getBoundingClientRect();
        const r = b.getBoundingClientRect();
        return r.left < card.left - 1 || r.right > card.right + 1;
      })
      .map((b) => b.textContent.trim());
  });
}

export const formLayoutTests = ["en", "de", "fr", "es", "it", "zh", "hi"].map((lang) => ({
  name: `${lang}: at 980 x 640 and 1280 x 832 the Path Analysis target and the port list keep their room, the generators do not overlap, the QR buttons stay in their card and the page title is whole`,
  async run({ context, page, url }) {
    await startIn(context, lang, "pro", {});
    for (const [width, height] of [
      [980, 640],
      [1280, 832],
    ]) {
      const at = `${width} x ${height}`;
      await page.setViewportSize({ width, height });
      await page.goto(`${url}#/path`);
      await page.locator("main form input").first().waitFor();
      const form = await pathForm(page);
      assert.ok(form.chars >= 12, `${at}: the target field holds ${form.chars.toFixed(1)} characters`);
      assert.deepEqual(form.outside, [], `${at}: Path Analysis controls outside their card`);
      assert.deepEqual(await overlappingControls(page, "main form"), [], `${at}: Path Analysis`);

      await page.goto(`${url}#/tools`);
      await page.locator("main h1").first().waitFor();
      await page.getByRole("tab").nth(6).click();
      await page.getByTestId("gen-passphrase").waitFor();
      assert.deepEqual(await overlappingControls(page, "main [role=tabpanel]"), [], `${at}: Generators`);
      await page.getByRole("tab").nth(8).click();
      await page.locator("main [role=tabpanel] textarea").first().fill("https://example.com/qr");
      await page.locator("main [role=tabpanel] img").waitFor();
      assert.deepEqual(await qrButtonsOutside(page), [], `${at}: QR buttons outside their card`);

      await page.goto(`${url}#/diagnostics`);
      await page.locator("main h1").first().waitFor();
      await page.getByRole("tab").nth(4).click();
      const ports = page.locator("main [role=tabpanel] input").nth(1);
      await ports.waitFor();
      const portChars = await fieldChars(ports);
      assert.ok(portChars >= 12, `${at}: the port list holds ${portChars.toFixed(1)} characters`);

      await page.goto(`${url}#/discovery`);
      await page.locator("main h1").first().waitFor();
      const title = await page.getByTestId("topbar-title").evaluate((el) => ({
        cut: el.scrollWidth > el.clientWidth + 1,
        text: el.textContent,
        fits: (() => {
          const range = document.createRange();
          range.selectNodeContents(el);
          const r = range.getBoundingClientRect();
          const box = el.getBoundingClientRect();
          return r.right <= box.right + 1 && r.left >= box.left - 1;
        })(),
      }));
      assert.ok(!title.cut && title.fits, `${at}: the title "${title.text}" is cut`);
    }
  },
}));

/** Each visible button under main whose text runs over its own box, or that sticks out of a box that clips or scrolls it sideways. */
async function cutButtons(page) {
  return page.evaluate(() => {
    const out = [];
    for (const b of document.querySelectorAll("main button:not([role=tab])")) {
      const r = b.getBoundingClientRect();
      if (!b.getClientRects().length || r.width === 0) continue;
      const name = (b.textContent.trim() || b.getAttribute("aria-label") || b.title || "").slice(0, 48);
      if (b.scrollWidth > b.clientWidth + 1) {
        out.push(`"${name}" runs over its button`);
        continue;
      }
      for (let a = b.parentElement; a && a !== document.body; a = a.parentElement) {
        if (getComputedStyle(a).overflowX === "visible") continue;
        const box = a.getBoundingClientRect();
        if (r.right > box.left + a.clientLeft + a.clientWidth + 1 || r.left < box.left - 1) {
          out.push(`"${name}" sticks out of its ${a.tagName.toLowerCase()}.${[...a.classList].slice(0, 3).join(".")}`);
          break;
        }
      }
    }
    return out;
  });
}

/** The page, then every tab in turn, with `check` run on each. */
async function eachTab(page, where, check) {
  const bad = (await check()).map((f) => `${where}: ${f}`);
  const seen = new Set();
  for (let round = 0; round < 3; round++) {
    const tabs = page.getByRole("tab");
    const n = await tabs.count();
    let clicked = false;
    for (let i = 0; i < n; i++) {
      const tab = tabs.nth(i);
      const name = `${(await tab.textContent()).trim()}#${i}`;
      if (seen.has(name) || !(await tab.isVisible())) continue;
      seen.add(name);
      await tab.click();
      await page.waitForTimeout(150);
      bad.push(...(await check()).map((f) => `${where} [${name}]: ${f}`));
      clicked = true;
    }
    if (!clicked) break;
  }
  return bad;
}

const BACKUPS = [0, 1].map((i) => ({
  id: `b${i}-5f0c2a9e-1d7b-4c1e-9a43-7e2b1c0d9f6${i}`,
  connectionId: CONN.id,
  configText: `hostname core-sw\ninterface Gi0/${i}\n description uplink\n`,
  createdAt: Date.UTC(2026, 11, 16, 12, i),
}));

export const buttonLayoutTests = ["en", "de", "fr", "es", "it", "zh", "hi"].map((lang) => ({
  name: `${lang}: at 980 x 640 and 1280 x 832 every page and tab holds its buttons whole, the backup history included`,
  timeoutMs: 240_000,
  async run({ context, page, url }) {
    await startIn(context, lang, "pro", {
      vault_status: { exists: true, unlocked: true },
      list_connections: [CONN],
      list_backups: BACKUPS,
    });
    const bad = [];
    for (const [width, height] of [
      [980, 640],
      [1280, 832],
    ]) {
      await page.setViewportSize({ width, height });
      for (const route of ROUTES) {
        await page.goto(`${url}#${route}`);
        await page.locator("main h1").first().waitFor();
        await page.waitForTimeout(300);
        bad.push(...(await eachTab(page, `${width} x ${height} ${route}`, () => cutButtons(page))));
      }
    }
    for (const line of new Set(bad)) console.log(`     cut: ${line}`);
    assert.deepEqual([...new Set(bad)], []);
  },
}));

/**
 * What keeps `selector`'s elements under `scope` from being read whole: not shown, text running over its
 * own box, or a part of it cut off by a box that clips or scrolls it, or by the window.
 */
async function notWhole(page, scope, selector, scrollPage = false) {
  return page.evaluate(
    ({ scope, selector, scrollPage }) => {
      const root = document.querySelector(scope);
      if (!root) return [`${scope} is not on the page`];
      const out = [];
      const els = [...root.querySelectorAll(selector)];
      if (!els.length) return [`nothing matches ${selector} in ${scope}`];
      for (const el of els) {
        // a report of the page itself is read by scrolling the page to it (what a pane hides must show as it is)
        if (scrollPage) el.scrollIntoView({ block: "nearest" });
        const name = `${el.tagName.toLowerCase()} "${(el.textContent.trim() || el.getAttribute("aria-label") || "").slice(0, 40)}"`;
        const r = el.getBoundingClientRect();
        if (!el.getClientRects().length || r.width === 0 || r.height === 0) {
          out.push(`${name} is not shown`);
          continue;
        }
        if (getComputedStyle(el).display !== "inline" && (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1))
          out.push(`${name} runs over its own box`);
        if (r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5 || r.left < -0.5 || r.top < -0.5)
          out.push(`${name} runs out of the window`);
        for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
          const s = getComputedStyle(a);
          if (s.overflowX === "visible" && s.overflowY === "visible") continue;
          const b = a.getBoundingClientRect();
          const left = b.left + a.clientLeft;
          const top = b.top + a.clientTop;
          if (r.left < left - 0.5 || r.right > left + a.clientWidth + 0.5 || r.top < top - 0.5 || r.bottom > top + a.clientHeight + 0.5) {
            out.push(`${name} is cut by ${a.tagName.toLowerCase()}.${[...a.classList].slice(0, 4).join(".")}`);
            break;
          }
        }
      }
      return out;
    },
    { scope, selector, scrollPage },
  );
}

/**
 * How the page holds a report it shows (role alert or status, with no button of its own): beside a
 * button on the same line, squeezing a text into a narrow column, or pushing the page sideways.
 */
async function reportsOutOfPlace(page) {
  return page.evaluate(() => {
    const out = [];
    const shown = (el) => el.getClientRects().length > 0;
    const main = document.querySelector("main");
    const buttons = [...main.querySelectorAll("button")].filter(shown);
    for (const report of main.querySelectorAll("[role=alert], [role=status]")) {
      if (!shown(report) || report.querySelector("button")) continue;
      const r = report.getBoundingClientRect();
      const text = report.textContent.trim().slice(0, 48);
      for (const b of buttons) {
        const q = b.getBoundingClientRect();
        const sameLine = Math.min(r.bottom, q.bottom) - Math.max(r.top, q.top) > 2;
        const apart = q.right <= r.left + 1 || q.left >= r.right - 1;
        if (sameLine && apart && Math.min(Math.abs(q.right - r.left), Math.abs(r.right - q.left)) < 64)
          out.push(`"${text}" sits beside the button "${b.textContent.trim().slice(0, 32)}"`);
      }
    }
    // A text of some length in a column a few words wide has been squeezed.
    const walker = document.createTreeWalker(main, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const el = walker.currentNode.parentElement;
      const text = walker.currentNode.textContent.trim();
      if (!el || text.length < 40 || !shown(el) || el.closest("[role=tooltip], .xterm, dd, .font-mono")) continue;
      const w = el.getBoundingClientRect().width;
      if (w < 150) out.push(`"${text.slice(0, 40)}" is squeezed into ${Math.round(w)}px`);
    }
    for (const el of [document.scrollingElement, ...main.querySelectorAll("*")]) {
      const s = getComputedStyle(el);
      if (el !== document.scrollingElement && s.overflowX !== "auto" && s.overflowX !== "scroll") continue;
      if (el.scrollWidth > el.clientWidth + 1)
        out.push(`${el.tagName.toLowerCase()}.${[...el.classList].slice(0, 3).join(".")} scrolls sideways`);
    }
    return out;
  });
}

const STORED_KEY = "SHA256:Stored0fingerprint0of0the0switch0aaaaaaaaaaaaaaaaaaaaaaaaaa";
const OFFERED_KEY = "SHA256:Offered0fingerprint0of0someone0bbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const OFFLINE = "The update manifest could not be fetched: Could not resolve host: updates.example.net";

/** Emits a terminal event into the page, as the back end does. */
const emitIn = (page, event, payload) => page.evaluate(([e, p]) => window.__VEXTORIN__.emit(e, JSON.stringify(p)), [event, payload]);

/** Quad layout, the pane `n` (0-3) connected to the saved connection. */
async function quadWithPane(page, url, connected = []) {
  await page.goto(`${url}#/terminal`);
  await page.locator("main section[aria-label]").first().waitFor();
  await page.locator("main button:has(svg.lucide-grid-2x2)").click();
  await page.locator("main section[aria-label]").nth(3).waitFor();
  for (const n of connected) {
    const pane = page.locator("main section[aria-label]").nth(n);
    await pane.locator("select").selectOption(CONN.id);
    await pane.locator("select").press("Enter");
    await page.waitForFunction((p) => window.__vxCalls.some((c) => c.cmd === "terminal_connect" && c.args.paneId === p), `pane-${n}`);
  }
}

const pane = (n) => `main section[aria-label]:nth-of-type(${n + 1})`;

// Each state that needs the user, at the smallest window the layout is made for: what must read whole.
const STATES = [
  {
    state: "Settings' update check without a network, and a refused export",
    fixtures: { "shell:updater:check": { err: OFFLINE }, vault_export_dialog: { err: "No vault to export yet" } },
    async show(page, url) {
      await page.goto(`${url}#/settings`);
      await page.locator("main h1").first().waitFor();
      await page.locator("main button:has(svg.lucide-upload)").click();
      await page.locator("main button:has(svg.lucide-refresh-cw)").click();
      await page.locator("main [role=alert]").nth(1).waitFor();
      return [
        ...(await notWhole(page, "main", "[role=alert], [role=alert] span, [role=alert] svg", true)),
        ...(await reportsOutOfPlace(page)),
      ];
    },
  },
  {
    state: "a quad pane whose host key changed",
    async show(page, url) {
      await quadWithPane(page, url, [0]);
      await emitIn(page, "terminal://hostkey", {
        paneId: "pane-0",
        host: "10.0.0.1:22",
        status: "changed",
        expected: STORED_KEY,
        got: OFFERED_KEY,
      });
      await emitIn(page, "terminal://closed", { paneId: "pane-0", reason: "failed" });
      await page
        .locator(`${pane(0)} dd`)
        .nth(1)
        .waitFor();
      await page.waitForTimeout(200);
      return notWhole(page, pane(0), "[role=alert] button, [role=alert] dd, [role=alert] dt, [role=alert] span.font-semibold > span");
    },
  },
  {
    state: "a quad pane whose session ended",
    async show(page, url) {
      await quadWithPane(page, url, [1]);
      await emitIn(page, "terminal://connected", { paneId: "pane-1" });
      await emitIn(page, "terminal://closed", { paneId: "pane-1", reason: "device" });
      await page
        .locator(`${pane(1)} [role=status] button`)
        .nth(1)
        .waitFor();
      await page.waitForTimeout(200);
      return notWhole(page, pane(1), "[role=status] > span, [role=status] button");
    },
  },
  {
    state: "a quad pane that is connecting",
    async show(page, url) {
      await quadWithPane(page, url, [2]);
      await page.locator(`${pane(2)} [role=status]`).waitFor();
      return notWhole(page, pane(2), "[role=status], [role=status] span");
    },
  },
  {
    state: "an empty quad pane",
    async show(page, url) {
      await quadWithPane(page, url);
      await page.waitForTimeout(200);
      return [...(await notWhole(page, pane(3), ".flex-col > span, button, select")), ...(await cutSelects(page, pane(3)))];
    },
  },
];

export const paneLayoutTests = ["en", "de", "fr", "es", "it", "zh", "hi"].flatMap((lang) =>
  STATES.map(({ state, fixtures, show }) => ({
    name: `${lang}: at 1024 x 600 ${state} reads whole, its error texts under their buttons`,
    async run({ context, page, url }) {
      await startIn(context, lang, "pro", {
        vault_status: { exists: true, unlocked: true },
        list_connections: [CONN],
        terminal_status: { connectionId: null, alive: false, buffer: "" },
        ...fixtures,
      });
      await page.setViewportSize({ width: 1024, height: 600 });
      const bad = await show(page, url);
      for (const line of bad) console.log(`     cut: ${line}`);
      assert.deepEqual(bad, []);
    },
  })),
);
