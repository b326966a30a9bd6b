// The preview's model of a Flash text field against a Flash player: for each
// generated markup, the text a field holds after its htmlText is set, in a
// field of one line and in a multiline one, must be the model's text.
// Usage: node html_text_test.mjs WORK_DIR MOVIE_DIR CASES_TOOL
// ORRIVANE_HTML_TEXT_CASES sets the number of markups (2000), and
// ORRIVANE_HTML_TEXT_SEED their seed (1).
import { spawnSync } from "node:child_process";
import path from "node:path";
import { openMovie } from "./ruffle_page.mjs";

const [workArg, moviesArg, casesTool] = process.argv.slice(2);
if (!workArg || !moviesArg || !casesTool) {
  console.error("usage: node html_text_test.mjs WORK_DIR MOVIE_DIR CASES_TOOL");
  process.exit(2);
}
const count = Number(process.env.ORRIVANE_HTML_TEXT_CASES ?? 2000);
const seed = Number(process.env.ORRIVANE_HTML_TEXT_SEED ?? 1);
if (!Number.isInteger(count) || count < 1 || !Number.isInteger(seed) || seed < 0) {
  console.error("ORRIVANE_HTML_TEXT_CASES must be a count and ORRIVANE_HTML_TEXT_SEED a whole number");
  process.exit(2);
}
const generated = spawnSync(casesTool, [String(count), String(seed)], { encoding: "utf8", maxBuffer: 1 << 30 });
if (generated.status !== 0) {
  console.error(`${casesTool} exit ${generated.status}: ${generated.stderr}`);
  process.exit(1);
}
const cases = generated.stdout.trim().split("\n").map((line) => JSON.parse(line));

const { page, log, close } = await openMovie({
  work: path.resolve(workArg), movies: path.resolve(moviesArg), movie: "html_text_host.swf", callback: "shownTexts" });
const differences = [];
try {
  const batch = 500;
  for (let start = 0; start < cases.length; start += batch) {
    const markups = cases.slice(start, start + batch).map((c) => c.markup);
    for (const [multiline, key] of [[false, "single"], [true, "multi"]]) {
      // Texts travel with a two-character prefix both ways (see the movie).
      const texts = await page.evaluate(([m, ml]) => window.player.shownTexts(m.map((s) => `s:${s}`), ml),
        [markups, multiline]);
      markups.forEach((markup, i) => {
        const player = typeof texts?.[i] === "string" ? texts[i].slice(2) : texts?.[i];
        const model = cases[start + i][key];
        if (player !== model) differences.push({ markup, field: multiline ? "multiline" : "one line", player, model });
      });
    }
  }
} finally {
  await close();
}
const compared = cases.length * 2;
if (differences.length) {
  for (const d of differences.slice(0, 25))
    console.log(`DIFFERS in a field of ${d.field}: markup ${JSON.stringify(d.markup)}\n` +
                `  the player's text ${JSON.stringify(d.player)}\n  the model's text  ${JSON.stringify(d.model)}`);
  if (log.some((line) => line.startsWith("pageerror"))) console.log(log.join("\n"));
  console.log(`${differences.length} of ${compared} texts differ (${cases.length} markups, seed ${seed})`);
  process.exit(1);
}
console.log(`html text: ${cases.length} markups (seed ${seed}), ${compared} texts, the player's and the model's alike`);
