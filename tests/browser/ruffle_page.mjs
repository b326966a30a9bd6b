// Plays a movie of MOVIE_DIR in Ruffle inside headless Chromium: page.html and
// Ruffle's files are served on 127.0.0.1 only, and the movie's
// ExternalInterface callbacks become methods of window.player.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { launchChromium } from "./chromium.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".map": "application/json", ".swf": "application/x-shockwave-flash" };

// Resolves to { page, log, close }, once the movie has registered `callback`.
// WORK_DIR holds the pinned npm packages (run.sh installs them).
export async function openMovie({ work, movies, movie, callback }) {
  const require = createRequire(path.join(work, "package.json"));
  const { chromium } = require("playwright-core");
  const ruffleDir = path.join(work, "node_modules", "@ruffle-rs", "ruffle");
  const route = (url) => {
    const p = decodeURIComponent(new URL(url, "http://x").pathname);
    const name = path.basename(p);  // flat folders: no way out of them
    if (p === "/" || p === "/page.html") return path.join(here, "page.html");
    if (p === `/ruffle/${name}`) return path.join(ruffleDir, name);
    if (p === `/${name}` && name.endsWith(".swf")) return path.join(movies, name);
    return null;
  };
  const server = http.createServer((req, res) => {
    const file = route(req.url);
    if (!file || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store" });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const origin = `http://127.0.0.1:${server.address().port}`;
  let browser;
  try {
    browser = await launchChromium(chromium);
  } catch (e) {
    server.close();
    throw e;
  }
  const close = async () => { await browser.close(); server.close(); };
  const log = [];
  try {
    const page = await browser.newPage({ viewport: { width: 640, height: 360 }, deviceScaleFactor: 1 });
    page.on("console", (m) => log.push(`console.${m.type()}: ${m.text()}`));
    page.on("pageerror", (e) => log.push(`pageerror: ${e.message}`));
    await page.goto(`${origin}/page.html?movie=${encodeURIComponent(movie)}`);
    await page.waitForFunction((name) => typeof window.player?.[name] === "function", callback, { timeout: 20000 });
    return { page, log, close };
  } catch (e) {
    await close();
    e.message += `\n${log.join("\n")}`;  // what the page said before it failed
    throw e;
  }
}
