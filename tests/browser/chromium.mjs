// The user's own Chromium for the browser tests: ORRIVANE_CHROMIUM if set,
// else the first on PATH, headless, with nothing of its own on the network.
import fs from "node:fs";
import path from "node:path";

function onPath(exe) {
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    const f = path.join(dir, exe);
    try { fs.accessSync(f, fs.constants.X_OK); return f; } catch {}
  }
  return null;
}

// CHROMIUM is playwright-core's launcher. Each launch gets a new, empty
// profile folder of Playwright's own (it refuses a --user-data-dir here).
export async function launchChromium(chromium) {
  const executablePath = process.env.ORRIVANE_CHROMIUM || onPath("chromium") || onPath("chromium-browser");
  if (!executablePath) throw new Error("chromium not found on PATH (or set ORRIVANE_CHROMIUM)");
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  const asRoot = process.getuid?.() === 0;
  return chromium.launch({ executablePath, args, headless: true, chromiumSandbox: !asRoot });
}
