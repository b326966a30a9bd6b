// The settings page in headless Chromium, opened from file:// as a player
// opens it: its check() against the Linux preview on the shipped file and the
// preview's player files, its controls driven and the saved bytes checked,
// and its size and time to first draw. Every request the page makes is
// recorded; none may leave the page.
// Usage: node settings_page_test.mjs WORK_DIR PAGE_DIR PREVIEW SHIPPED_INI [PLAYER_FILE...]
// (PAGE_DIR holds Orrivane-Settings.html)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const [workArg, pageDirArg, previewArg, ...files] = process.argv.slice(2);
if (!workArg || !pageDirArg || !previewArg || files.length === 0) {
  console.error("usage: node settings_page_test.mjs WORK_DIR PAGE_DIR PREVIEW SHIPPED_INI [PLAYER_FILE...]");
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(workArg), "package.json"));
const { chromium } = require("playwright-core");
const pagePath = path.resolve(pageDirArg, "Orrivane-Settings.html");
const pageUrl = pathToFileURL(pagePath).href;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "orrivane-settings-page-"));

let failures = 0;
function fail(what) {
  failures++;
  console.log(`FAIL ${what}`);
}

// The Linux preview on a file: its log between the markers and its hints
// block, as text (UTF-8 decoded as the page decodes the module's bytes).
function preview(file) {
  const run = spawnSync(previewArg, [file], { maxBuffer: 1 << 28 });
  if (run.status !== 0 && run.status !== 1) throw new Error(`${previewArg} ${file}: exit ${run.status}\n${run.stderr}`);
  const out = new TextDecoder().decode(run.stdout);
  const begin = out.indexOf("----- log -----\n"), end = out.indexOf("\n----- end of log -----\n");
  const hintsAt = out.indexOf("\nHints:\n");
  const hints = hintsAt < 0 ? "" : out.slice(hintsAt + 8, out.indexOf("\n\n", hintsAt + 8) + 1);
  return { log: out.slice(begin + 16, end), hints, status: run.status, out };
}

// The page's hints printed the preview's way.
function printed(hints) {
  let text = "";
  for (const h of hints.slice(0, 100)) {
    text += h.line === 0 ? `  ${h.text}\n` : `  line ${h.line}: ${h.text}\n`;
    if (h.fix) text += `      ${h.fix}\n`;
  }
  if (hints.length > 100) text += `  ... and ${hints.length - 100} more hints.\n`;
  return text;
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return `at ${i}: page ${JSON.stringify(a.slice(i, i + 80))} / preview ${JSON.stringify(b.slice(i, i + 80))}`;
}

const browser = await launchChromium(chromium);
const requests = [];
const problems = [];
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  context.on("request", (r) => requests.push(r.url()));
  await context.route("**/*", (route) => (route.request().url() === pageUrl ? route.continue() : route.abort()));
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
  page.on("console", (m) => m.type() === "error" && problems.push(`console.error: ${m.text()}`));

  // --- size and time to first draw -------------------------------------------
  const size = fs.statSync(pagePath).size;
  console.log(`page size: ${size} bytes`);
  if (size > 1.5 * 1024 * 1024) fail(`the page is ${size} bytes, above 1.5 MB`);
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.orrivane?.firstDraw != null, null, { timeout: 60000 });
  console.log(`time to first draw: ${(await page.evaluate(() => window.orrivane.firstDraw)).toFixed(0)} ms`);
  const barText = await page.frameLocator("#bar").locator("body").innerText();
  if (!barText.includes("Lv.25 Bandit")) fail(`the first draw shows no bar of the shipped file: ${barText.slice(0, 200)}`);

  // --- check() against the Linux preview, byte for byte ------------------------
  const check = (bytes) => page.evaluate((b) => window.orrivane.check(new Uint8Array(b)), [...bytes]);
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    const want = preview(file);
    const got = await check(bytes);
    const name = path.basename(file);
    if (got.log !== want.log) fail(`${name}: the log differs ${firstDifference(got.log, want.log)}`);
    const hints = printed(got.hints);
    if (hints !== want.hints) fail(`${name}: the hints differ ${firstDifference(hints, want.hints)}`);
    // Same text, and where the preview wrote UTF-8, the same bytes.
    const raw = spawnSync(previewArg, [file]).stdout;
    if (got.hints.length > 0 && !raw.includes(Buffer.from(hints))) {
      const valid = Buffer.from(new TextDecoder().decode(raw)).equals(raw);
      if (valid) fail(`${name}: the hints' bytes are not the preview's`);
    }
  }
  console.log(`check(): ${files.length} files as the preview reads them`);

  // --- the controls, and the bytes Save writes -----------------------------------
  const lines = [
    "; my own settings", "[Main]", "Orrivane=true", "", "[EnemyHealthNumbers]", "; the figures",
    "OffsetX = 5", "OffsetY=30", 'Color="0xFF0000"', "", "[CombatTarget]", "", "[LevelDifferenceColor]",
    "Default=#999999", "3=#FFD700", "12=#FF3030", "", "[EnemyNameText]", "Lv.${level} ${name}", "",
  ];
  const mine = path.join(scratch, "Orrivane.ini");
  fs.writeFileSync(mine, lines.join("\r\n"));
  await page.setInputFiles("#ini-file", mine);
  await page.waitForFunction(() => document.querySelector("#file-status").textContent.startsWith("Opened"));
  const fixLine = 9;
  const fixHint = page.locator(`#hints li[data-line="${fixLine}"] .apply-fix`);
  if ((await fixHint.count()) !== 1) fail(`no button for the fix of line ${fixLine}: ${await page.textContent("#hints")}`);
  else await fixHint.click();
  await page.locator('#bands tr[data-key="3"] .band-picker').fill("#123456");
  await page.locator('fieldset[data-section="EnemyHealthNumbers"] input[type=number][data-key="OffsetX"]').fill("12");
  await page.locator("#name-template").fill("<font color='${color}'>${name}</font> [${level}]");
  await page.locator('fieldset[data-section="CombatTarget"] input[type=number][data-key="Scale"]').fill("150");
  await page.click("#add-band");  // five above the highest band: 17, in white
  await page.locator('#bands tr[data-key="12"] .band-remove').click();

  const saved = Buffer.from(await page.evaluate(async () => [...(await window.orrivane.saved())]));
  const expected = [...lines];
  expected[fixLine - 1] = "Color=0xFF0000";
  expected[14] = "3=#123456";
  expected[6] = "OffsetX = 12";
  expected[18] = "<font color='${color}'>${name}</font> [${level}]";
  expected[15] = "17=#FFFFFF";  // added after the section's last line, then band 12 removed
  expected.splice(11, 0, "Scale=150");  // added to its empty section, after the header
  const want = expected.join("\r\n");
  if (saved.toString("latin1") !== want)
    fail(`saved bytes ${firstDifference(saved.toString("latin1"), want)}`);
  const savedFile = path.join(scratch, "saved.ini");
  fs.writeFileSync(savedFile, saved);
  const read = preview(savedFile);
  if (read.status !== 0) fail(`the preview finds warnings in the saved file:\n${read.out}`);
  for (const line of ["   OffsetX  =  12", "   3  =  #123456", "   Color  =  16711680", "   Scale  =  150", "   17  =  #FFFFFF", "   </font> [",
    "   ${level}", "   ]"])
    if (!read.log.split("\n").includes(line)) fail(`the preview's log of the saved file has no line ${JSON.stringify(line)}`);
  if (read.log.includes("   12  =  ")) fail("the removed band 12 is still in the saved file");
  const shown = await page.textContent("#log");
  if (shown !== read.log) fail(`the page shows a log other than the saved file's: ${firstDifference(shown, read.log)}`);
  console.log("controls: the saved file holds the changed lines and nothing else");
} catch (error) {
  fail(`${error.stack ?? error}`);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

for (const p of problems) fail(p);
const away = requests.filter((url) => url !== pageUrl);
if (away.length > 0) fail(`requests beyond the page itself: ${away.slice(0, 5).join(", ")}`);
console.log(`requests: ${requests.length}, all to the page itself: ${away.length === 0}`);
if (failures > 0) {
  console.log(`${failures} failure(s)`);
  process.exit(1);
}
console.log("settings page: all passed");
