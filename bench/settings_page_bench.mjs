// Times the settings page in headless Chromium, opened from file:// with the
// shipped Orrivane.ini: the time to its first draw (from the start of the
// page's load to the bars drawn) and the redraw after a change (from the
// control's change through the rules, the saved bytes and the new bar page
// to the next frame). Prints medians and compares them with the goals.
// Usage: node bench/settings_page_bench.mjs NPM_DIR PAGE [ROUNDS]
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { launchChromium } from "../tests/browser/chromium.mjs";

const [npmArg, pageArg, roundsArg] = process.argv.slice(2);
if (!npmArg || !pageArg) {
  console.error("usage: node bench/settings_page_bench.mjs NPM_DIR PAGE [ROUNDS]");
  process.exit(2);
}
const rounds = Number(roundsArg ?? 40);
const require = createRequire(path.join(path.resolve(npmArg), "package.json"));
const { chromium } = require("playwright-core");
const url = pathToFileURL(path.resolve(pageArg)).href;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await launchChromium(chromium);
try {
  const firstDraws = [];
  for (let i = 0; i < 5; i++) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(url);
    await page.waitForFunction(() => window.orrivane?.firstDraw != null);
    firstDraws.push(await page.evaluate(() => window.orrivane.firstDraw));
    await page.close();
  }
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => window.orrivane?.firstDraw != null);
  const redraws = await page.evaluate(async (n) => {
    const bar = document.querySelector("#bar");
    const times = [];
    for (let i = 0; i < n; i++) {
      const drawn = new Promise((ok) => bar.addEventListener("load", ok, { once: true }));
      const start = performance.now();
      await window.orrivane.set("EnemyHealthNumbers", "OffsetX", String(i % 2 ? 12 : 0));
      await drawn;
      await new Promise((ok) => requestAnimationFrame(() => ok()));
      times.push(performance.now() - start);
    }
    return times;
  }, rounds);
  const first = median(firstDraws), redraw = median(redraws);
  console.log(`first draw: median ${first.toFixed(1)} ms of ${firstDraws.length} loads (goal: about 1000 ms)`);
  console.log(`redraw:     median ${redraw.toFixed(1)} ms, slowest ${Math.max(...redraws).toFixed(1)} ms of ` +
    `${redraws.length} changes (goal: at most 50 ms)`);
  const met = first <= 1000 && redraw <= 50;
  console.log(met ? "goals met" : "GOALS MISSED");
  process.exitCode = met ? 0 : 1;
} finally {
  await browser.close();
}
