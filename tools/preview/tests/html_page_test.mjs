// The preview's bar page in headless Chromium: each enemy's name is drawn in
// its band's colour, the health figures in the widget's colour at its offset,
// and markup from the file or a name that the HUD does not draw is left out
// with its text kept, as the HUD does: no script of the file runs and no tag
// of its own reaches the page. With the
// figures a health figures' template gives at full health, 87 of 120 and 0.3
// of 120, also the block of those figures after the bars, and the 87 of 120
// figures in every bar.
// Usage: node html_page_test.mjs PREVIEW SETTINGS_FILE WORK_DIR [FULL 87_OF_120 0.3_OF_120]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';

const [preview, settings, work, ...healthFigures] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const page = join(work, 'bars.html');
const shot = join(work, 'bars.png');

// The page's layout (preview_html.h).
const kWidth = 760, kTitle = 56, kBlock = 190, kNameTop = 14, kNameHeight = 36, kClipLeft = 180;
const kHealthColumnLeft = 16, kHealthColumnWidth = 248;

const hostile = `Draugr <img src='x' onerror="document.title='ran'">`;
const enemies = [
  { name: 'Wolf', level: 10, colour: [0x30, 0x50, 0xff] },    // -10: below every band, the default
  { name: 'Bandit', level: 20, colour: [0x20, 0xe0, 0x20] },  // 0
  { name: 'Giant', level: 26, colour: [0xff, 0x20, 0x20] },   // +6
  { name: hostile, level: 20, colour: [0x20, 0xe0, 0x20] },
];
const widget = [0x00, 0xff, 0xff];

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const args = [settings, '--player-level', '20', '--html', page];
for (const e of enemies) args.push('--enemy', e.name, '--level', String(e.level));
const run = spawnSync(preview, args, { encoding: 'utf8' });
if ((run.status !== 0 && run.status !== 1) || run.error) {
  console.error(`preview exit ${run.status}\n${run.stdout}\n${run.stderr}`);
  process.exit(1);
}

function chromium(extra) {
  const profile = mkdtempSync(join(work, 'profile-'));
  const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--hide-scrollbars',
    '--force-device-scale-factor=1'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const result = spawnSync(process.env.ORRIVANE_CHROMIUM || 'chromium', [...flags, ...extra, pathToFileURL(page).href],
    { encoding: 'utf8', timeout: 60000, maxBuffer: 64 << 20 });
  rmSync(profile, { recursive: true, force: true });
  if (result.status !== 0) {
    console.error(`chromium exit ${result.status}\n${result.stderr}`);
    process.exit(1);
  }
  return result.stdout;
}

// An 8-bit RGB or RGBA PNG, as Chromium writes its screenshots.
function decodePng(file) {
  const data = readFileSync(file);
  let width = 0, height = 0, colourType = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) throw new Error('unexpected PNG');
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, at: (x, y) => [0, 1, 2].map((k) => pixels[y * stride + x * channels + k]) };
}

function count(image, colour, x0, x1, y0, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const p = image.at(x, y);
      if (p.every((v, k) => Math.abs(v - colour[k]) <= 3)) ++n;
    }
  return n;
}

const blocks = enemies.length + (healthFigures.length ? 1 : 0);
chromium([`--window-size=${kWidth},${kTitle + kBlock * blocks}`, `--screenshot=${shot}`]);
const image = decodePng(shot);
const bands = [...new Set(enemies.map((e) => e.colour.join()))].map((s) => s.split(',').map(Number));
enemies.forEach((e, i) => {
  const top = kTitle + i * kBlock + kNameTop;
  const own = count(image, e.colour, 0, kWidth, top, top + kNameHeight);
  check(own >= 20, `${e.name}: ${own} pixels of its band's colour in its name`);
  for (const other of bands)
    if (other.join() !== e.colour.join()) {
      const stray = count(image, other, 0, kWidth, top, top + kNameHeight);
      check(stray < 3, `${e.name}: ${stray} pixels of another band's colour ${other} in its name`);
    }
  const figures = count(image, widget, kClipLeft + 380, kWidth, top + kNameHeight - 10, top + kNameHeight + 40);
  check(figures >= 20, `${e.name}: ${figures} pixels of the health figures at their offset`);
});

// The health figures' block: each column's figures drawn in the widget's colour.
if (healthFigures.length) {
  const top = kTitle + enemies.length * kBlock;
  healthFigures.forEach((figures, i) => {
    const left = kHealthColumnLeft + i * kHealthColumnWidth;
    const drawn = count(image, widget, left, left + kHealthColumnWidth, top, top + kBlock - 40);
    check(drawn >= 20, `health figures "${figures}": ${drawn} pixels of the widget's colour in their column`);
  });
}

// The page after Chromium ran it: the file's and the name's tags left out,
// their text kept.
const dom = chromium(['--dump-dom']);
healthFigures.forEach((figures, i) => {
  const times = dom.split(`>${figures}</div>`).length - 1;
  const want = i === 1 ? enemies.length + 1 : 1;  // 87 of 120 is also every bar's
  check(times === want, `health figures "${figures}" on the page ${times} times, not ${want}`);
});
check(!/<script/i.test(dom), 'a script element in the page');
check(!/<img/i.test(dom), 'an img element from an enemy name in the page');
check(!/<title>ran<\/title>/.test(dom), 'a script of the file ran');
const names = [...dom.matchAll(/<div class="name">(.*?)<\/div>/g)].map((m) => m[1]).join('\n');
check(!names.includes('&lt;script') && !names.includes('&lt;img'), `a tag of the file or a name drawn as text:\n${names}`);
check(names.includes(' document.title=\'ran\' ') || names.includes(' document.title=&#39;ran&#39; '),
      'the text inside the template\'s <script> kept');
// The name's <img> is never closed, so the </b> and </font> after it close
// nothing: the rest of the bar stays bold, in the band's colour.
check(names.includes('font-weight:bold;">Draugr  document'), 'the enemy name\'s text without its tag, in bold');
// The template's &lt;3 is decoded, as the HUD's field decodes it: a < on the page.
check(names.includes(' &lt;3') && !names.includes('&amp;lt;3'), `the entity &lt; not shown as the HUD shows it:\n${names}`);
check(dom.includes('"quoted"') || dom.includes('&quot;quoted&quot;'), 'quotes in the template shown as text');

if (failures.length) {
  console.error(`bar page ${page}, screenshot ${shot}:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`bar page: ${enemies.length} enemies drawn in their bands' colours, tags the HUD does not draw left out`);
