// Loads the widget movie into a stand-in HUD movie in Ruffle (headless
// Chromium), replays the plug-in's loader calls, then drives the widget
// through a table of cases, checking screenshot pixels and read-back values.
// Usage: node widget_test.mjs WORK_DIR MOVIE_DIR
import fs from "node:fs";
import path from "node:path";
import { openMovie } from "./ruffle_page.mjs";

const [workArg, moviesArg] = process.argv.slice(2);
if (!workArg || !moviesArg) {
  console.error("usage: node widget_test.mjs WORK_DIR MOVIE_DIR");
  process.exit(2);
}
const work = path.resolve(workArg);
const movies = path.resolve(moviesArg);

const { page, log, close } = await openMovie({ work, movies, movie: "widget_host.swf", callback: "asType" });
let failures = 0;
let shots = 0;
try {
  const HUD = ["_root", "HUDMovieBaseInstance", "EnemyHealth_mc"];
  const CLIP = [...HUD, "EnemyHealthNumbers"];
  const WIDGET = [...CLIP, "widget"];
  // Texts get a two-character prefix that the host movie cuts off again.
  const wrap = (a) => (typeof a === "string" ? `s:${a}` : a);
  const call = (obj, method, list = [], detached = false) =>
    page.evaluate(([o, m, a, d]) => window.player.asCall(o, m, a, d), [obj, method, list.map(wrap), detached]);
  const get = (p) => page.evaluate((q) => window.player.asGet(q), p);
  const type = (p) => page.evaluate((q) => window.player.asType(q), p);
  // The widget's methods are called without `this` unless a case says otherwise.
  const widget = (method, ...list) => call(WIDGET, method, list, true);

  async function settle() {
    await page.waitForTimeout(100);  // Ruffle renders on its own 30 fps tick
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  }
  // Where each pure hue appears on screen: a pixel counts for a channel when
  // that channel is bright and the other two are far below it.
  async function shot() {
    await settle();
    const png = await page.screenshot({ clip: { x: 0, y: 0, width: 640, height: 360 } });
    if (process.env.WIDGET_TEST_SHOTS) fs.writeFileSync(path.join(work, `shot-${++shots}.png`), png);
    return page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width; c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const out = {};
      for (const [name, k] of [["red", 0], ["green", 1], ["blue", 2]]) {
        const s = { count: 0, minX: 1e9, minY: 1e9, maxX: -1, maxY: -1 };
        for (let y = 0; y < c.height; y++)
          for (let x = 0; x < c.width; x++) {
            const i = (y * c.width + x) * 4, v = d[i + k];
            if (v < 90 || d[i + (k + 1) % 3] > v * 0.35 || d[i + (k + 2) % 3] > v * 0.35) continue;
            s.count++;
            s.minX = Math.min(s.minX, x); s.maxX = Math.max(s.maxX, x);
            s.minY = Math.min(s.minY, y); s.maxY = Math.max(s.maxY, y);
          }
        s.width = s.maxX - s.minX + 1;
        s.height = s.maxY - s.minY + 1;
        out[name] = s;
      }
      return out;
    }, png.toString("base64"));
  }

  const RED = 0xff0000, GREEN = 0x00ff00;
  const HX = 200, HY = 120;  // EnemyHealth_mc's place in the host movie
  const near = (v, want, tol) => Math.abs(v - want) <= tol;
  const ratio = (a, b) => a / b;
  const seen = {};

  const cases = [
    ["calls before Setup do nothing", async () => {
      await widget("SetHealthFormat", "${percent}%");
      await widget("UpdateText", 50, 100, "Bandit");
      await widget("HideText");
      const s = await shot();
      return [[s.red.count === 0 && s.green.count === 0, "nothing drawn"],
              [await type([...CLIP, "HealthText"]) === "undefined", "no text field yet"],
              [await type(WIDGET) === "object", "widget still there"]];
    }],
    ["a template sent before Setup draws the first figures; an empty one goes back", async () => {
      await widget("Setup", 10, 30, 100, RED, 10, 70, 100, GREEN);
      await widget("UpdateText", 61.5, 120, "Bandit");
      const templated = await get([...CLIP, "HealthText", "text"]);
      const s = await shot();
      await widget("SetHealthFormat", "");
      await widget("UpdateText", 61.5, 120, "Bandit");
      return [[templated === "52%", `templated: ${templated}`], [s.red.count > 10, "templated figures drawn"],
              [await get([...CLIP, "HealthText", "text"]) === "62 / 120", "default again"]];
    }],
    ["Setup with distinct colours, then UpdateText", async () => {
      await widget("Setup", 10, 30, 100, RED, 10, 70, 100, GREEN);
      await widget("UpdateText", 86.2, 120, "Bandit Chief");
      const s = await shot();
      seen.red100 = s.red; seen.green100 = s.green;
      if (process.env.WIDGET_TEST_SHOTS) console.log(JSON.stringify(s));
      return [[await get([...CLIP, "HealthText", "text"]) === "87 / 120", "figures rounded up"],
              [await get([...CLIP, "TargetText", "text"]) === "Bandit Chief", "target name"],
              [await get([...CLIP, "HealthText", "getNewTextFormat", "font"]) === "$EverywhereMediumFont", "health font"],
              [await get([...CLIP, "TargetText", "getNewTextFormat", "font"]) === "$EverywhereMediumFont", "target font"],
              [await get([...CLIP, "HealthText", "embedFonts"]) === true, "embedded font"],
              [await get([...CLIP, "HealthText", "textColor"]) === RED, "health colour property"],
              [await get([...CLIP, "TargetText", "textColor"]) === GREEN, "target colour property"],
              [s.red.count > 20 && s.green.count > 20, "both drawn"],
              [s.red.minX >= HX + 10 && s.red.minX <= HX + 10 + 8, `health left edge ${s.red.minX}`],
              [s.red.minY >= HY + 30 && s.red.minY <= HY + 30 + 12, `health top edge ${s.red.minY}`],
              [s.green.minX >= HX + 10 && s.green.minX <= HX + 10 + 8, `target left edge ${s.green.minX}`],
              [s.green.minY >= HY + 70 && s.green.minY <= HY + 70 + 12, `target top edge ${s.green.minY}`],
              [s.red.maxY < s.green.minY, "health above target"],
              [s.blue.count === 0, "no stray colour"]];
    }],
    ["a sliver of health still shows 1", async () => {
      await widget("UpdateText", 0.3, 119.6, "Bandit Chief");
      return [[await get([...CLIP, "HealthText", "text"]) === "1 / 120", await get([...CLIP, "HealthText", "text"])]];
    }],
    ["-1 hides the figures, the name stays", async () => {
      await widget("UpdateText", -1, 120, "Wolf");
      const s = await shot();
      return [[s.red.count === 0, "no figures drawn"], [s.green.count > 10, "name drawn"],
              [await get([...CLIP, "HealthText", "_visible"]) === false, "figures hidden"],
              [await get([...CLIP, "TargetText", "text"]) === "Wolf", "new name"]];
    }],
    ["an empty name hides the target", async () => {
      await widget("UpdateText", 50, 100, "");
      const s = await shot();
      return [[s.red.count > 20, "figures drawn"], [s.green.count === 0, "no name drawn"],
              [await get([...CLIP, "HealthText", "text"]) === "50 / 100", "figures"],
              [await get([...CLIP, "TargetText", "_visible"]) === false, "name hidden"]];
    }],
    ["HideText hides both", async () => {
      await widget("UpdateText", 50, 100, "Wolf");
      await widget("HideText");
      const s = await shot();
      return [[s.red.count === 0 && s.green.count === 0, "nothing drawn"]];
    }],
    ["shown again, called with `this` bound to the widget", async () => {
      await call(WIDGET, "UpdateText", [87, 120, "Bandit Chief"]);
      const s = await shot();
      return [[s.red.count > 20 && s.green.count > 20, "both drawn"],
              [near(s.red.minY, seen.red100.minY, 1) && near(s.red.height, seen.red100.height, 1), "same place and size"]];
    }],
    ["negative offsets", async () => {
      await widget("Setup", -150, -100, 100, RED, -180, -60, 100, GREEN);
      await widget("UpdateText", 87, 120, "Bandit Chief");
      const s = await shot();
      return [[s.red.minX >= HX - 150 && s.red.minX <= HX - 150 + 8, `health left edge ${s.red.minX}`],
              [s.red.minY >= HY - 100 && s.red.minY <= HY - 100 + 12, `health top edge ${s.red.minY}`],
              [s.green.minX >= HX - 180 && s.green.minX <= HX - 180 + 8, `target left edge ${s.green.minX}`],
              [s.green.minY >= HY - 60 && s.green.minY <= HY - 60 + 12, `target top edge ${s.green.minY}`]];
    }],
    ["scale 200 and 50", async () => {
      await widget("Setup", 10, 30, 200, RED, 10, 100, 50, GREEN);
      await widget("UpdateText", 86.2, 120, "Bandit Chief");
      const s = await shot();
      const rh = ratio(s.red.height, seen.red100.height), rw = ratio(s.red.width, seen.red100.width);
      const gh = ratio(s.green.height, seen.green100.height), gw = ratio(s.green.width, seen.green100.width);
      return [[near(rh, 2, 0.3) && near(rw, 2, 0.3), `health at 200%: ${rw.toFixed(2)} x ${rh.toFixed(2)}`],
              [near(gh, 0.5, 0.15) && near(gw, 0.5, 0.15), `target at 50%: ${gw.toFixed(2)} x ${gh.toFixed(2)}`],
              [await get([...CLIP, "HealthText", "_xscale"]) === 200, "health _xscale"],
              [await get([...CLIP, "TargetText", "_yscale"]) === 50, "target _yscale"],
              [s.red.minX >= HX + 10 && s.red.minX <= HX + 10 + 16, `health left edge ${s.red.minX}`]];
    }],
    ["each placeholder, rounded up; the percentage never NaN or Infinity", async () => {
      await widget("Setup", 10, 30, 100, RED, 10, 70, 100, GREEN);
      await widget("SetHealthFormat", "${health}|${max}|${percent}");
      const checks = [];
      for (const [health, total, want] of [[0.3, 120, "1|120|1"], [0.3, 119.6, "1|120|1"], [61.5, 120, "62|120|52"],
        [120, 120, "120|120|100"], [87, 120, "87|120|73"], [7, 100, "7|100|7"], [50, 0, "50|0|0"],
        [50, -10, "50|0|0"], [1e308, 1, "|1|0"]]) {
        await widget("UpdateText", health, total, "Wolf");
        const text = await get([...CLIP, "HealthText", "text"]);
        checks.push([want.startsWith("|") ? text.endsWith(want) : text === want, `${health} of ${total}: ${text}`]);
      }
      return checks;
    }],
    ["a maximum that is no number above 0 counts as 0, an infinite health as the maximum", async () => {
      const checks = [];
      for (const [health, total, plain, templated] of [[50, NaN, "50 / 0", "50|0|0"], [50, Infinity, "50 / 0", "50|0|0"],
        [50, -Infinity, "50 / 0", "50|0|0"], [50, -10, "50 / 0", "50|0|0"], [50, 0, "50 / 0", "50|0|0"],
        [Infinity, 120, "120 / 120", "120|120|100"], [Infinity, NaN, "0 / 0", "0|0|0"]]) {
        for (const [format, want] of [["", plain], ["${health}|${max}|${percent}", templated]]) {
          await widget("SetHealthFormat", format);
          await widget("UpdateText", health, total, "Wolf");
          const text = await get([...CLIP, "HealthText", "text"]);
          checks.push([text === want, `${health} of ${total}${format && " through the template"}: ${text}`]);
        }
      }
      return checks;
    }],
    ["literal text and tags as typed, a placeholder twice", async () => {
      await widget("SetHealthFormat", "<b>HP</b> ${health} of ${health}");
      await widget("UpdateText", 86.2, 120, "Wolf");
      const s = await shot();
      return [[await get([...CLIP, "HealthText", "text"]) === "<b>HP</b> 87 of 87", await get([...CLIP, "HealthText", "text"])],
              [s.red.count > 20, "drawn"]];
    }],
    ["-1 after a template hides the figures; HideText and Setup keep the template", async () => {
      await widget("SetHealthFormat", "${percent}%");
      await widget("UpdateText", -1, 120, "Wolf");
      const hidden = await shot();
      const checks = [[hidden.red.count === 0, "no figures drawn"], [hidden.green.count > 10, "name drawn"],
                      [await get([...CLIP, "HealthText", "_visible"]) === false, "figures hidden"]];
      await widget("UpdateText", 60, 120, "Wolf");
      checks.push([await get([...CLIP, "HealthText", "text"]) === "50%", "shown again through the template"]);
      await widget("HideText");
      await widget("Setup", 10, 30, 100, RED, 10, 70, 100, GREEN);
      await widget("UpdateText", 30, 120, "Wolf");
      const s = await shot();
      checks.push([await get([...CLIP, "HealthText", "text"]) === "25%", "after HideText and Setup"],
                  [s.red.count > 10, "drawn"]);
      return checks;
    }],
    ["a number instead of text goes back to the default", async () => {
      await widget("SetHealthFormat", 5);
      await widget("UpdateText", 86.2, 120, "Wolf");
      return [[await get([...CLIP, "HealthText", "text"]) === "87 / 120", await get([...CLIP, "HealthText", "text"])]];
    }],
  ];

  // The plug-in's loader, replayed with its exact strings.
  await call(HUD, "createEmptyMovieClip", ["EnemyHealthNumbers", "2"]);
  await call(CLIP, "loadMovie", ["EnemyHealthNumbers.swf"]);
  const deadline = Date.now() + 15000;
  while ((await type(WIDGET)) !== "object") {
    if (Date.now() > deadline) throw new Error("the widget never appeared after loadMovie");
    await page.waitForTimeout(50);
  }
  if ((await get([...CLIP, "clip", "_name"])) !== "EnemyHealthNumbers") throw new Error("widget keeps the wrong clip");

  for (const [name, run] of cases) {
    const checks = await run();
    const bad = checks.filter(([ok]) => !ok).map(([, what]) => what);
    if (bad.length) {
      failures++;
      console.log(`FAIL ${name}: ${bad.join("; ")}`);
      await page.screenshot({ path: path.join(work, `fail-${failures}.png`) });
    } else {
      console.log(`ok   ${name}`);
    }
  }
} catch (e) {
  failures++;
  console.log(`FAIL ${e.stack ?? e}`);
} finally {
  await close();
}
if (failures) {
  console.log(log.join("\n"));
  console.log(`${failures} case(s) failed`);
  process.exit(1);
}
console.log("all widget cases passed");
