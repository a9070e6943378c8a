// The web build in headless Chromium: the page loads and says it is ready, a tap starts the run
// and a drag steers it, the picture matches the golden image of that scene, and a second load of
// the page finds the saved progress the first one wrote.
//
//   scripts/web-test                   (builds the page, then runs this file with node --test)
//   SR_UPDATE_GOLDEN=1 scripts/web-test   writes the golden image anew
//   SR_WEB_SHOT=docs/web-phone.png scripts/web-test   also writes a phone-sized screenshot
//
// Frames advance only when the test says (the page's manual frames), with a fixed frame time, so
// the pictures do not depend on the machine's speed; the tolerance covers software rendering.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const pageDir = path.resolve(process.env.SR_WEB_PAGE || path.join(root, 'build-web/game/apps/stackrunner'));
const outDir = path.join(root, 'build-web/test-out');
const goldenFile = path.join(here, 'golden/tap-drag.png');
// A picture matches when at most this share of its pixels differ by more than kChannelSlack in
// any channel: software rendering moves edges by a pixel between builds and drivers.
const kChannelSlack = 40;
const kMaxDifferentShare = 0.02;
const viewport = { width: 360, height: 640 };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its full path)');
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'stackrunner.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let server, browser, context, base;
const measured = {};

before(async () => {
  assert.ok(fs.existsSync(path.join(pageDir, 'stackrunner.html')), `no page in ${pageDir}: run scripts/web --build-only`);
  fs.mkdirSync(outDir, { recursive: true });
  server = await serve(pageDir);
  base = `http://127.0.0.1:${server.address().port}/stackrunner.html`;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
});

after(async () => {
  if (Object.keys(measured).length) {
    fs.writeFileSync(path.join(outDir, 'measured.json'), JSON.stringify(measured, null, 2) + '\n');
    console.log('web: ' + JSON.stringify(measured));
  }
  await browser?.close();
  server?.close();
});

// Opens the page and waits for the game's ready signal; returns the page and the bytes it fetched.
async function open(query) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  let bytes = 0;
  page.on('response', async (r) => { try { bytes += (await r.body()).length; } catch { /* redirects */ } });
  await page.goto(`${base}?${query}`);
  try {
    await page.waitForFunction(() => window.stackrunner && window.stackrunner.ready, null, { timeout: 120000 });
  } catch (e) {
    const log = await page.evaluate(() => (window.stackrunner ? window.stackrunner.log.join('\n') : '')).catch(() => '');
    throw new Error(`the page never said it was ready: ${problems.join('; ')}\n${log}`);
  }
  return { page, problems, bytes: () => bytes };
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map(([x, y]) => ({ x, y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
  });
}

function readPng(buf) { return PNG.sync.read(buf); }

function compare(actual, golden) {
  if (actual.width !== golden.width || actual.height !== golden.height)
    return { share: 1, reason: `size ${actual.width}x${actual.height}, golden ${golden.width}x${golden.height}` };
  let different = 0;
  const diff = new PNG({ width: actual.width, height: actual.height });
  for (let i = 0; i < actual.data.length; i += 4) {
    const d = Math.max(Math.abs(actual.data[i] - golden.data[i]), Math.abs(actual.data[i + 1] - golden.data[i + 1]),
      Math.abs(actual.data[i + 2] - golden.data[i + 2]));
    const off = d > kChannelSlack;
    if (off) different++;
    diff.data[i] = off ? 255 : actual.data[i] >> 2;
    diff.data[i + 1] = off ? 0 : actual.data[i + 1] >> 2;
    diff.data[i + 2] = off ? 0 : actual.data[i + 2] >> 2;
    diff.data[i + 3] = 255;
  }
  return { share: different / (actual.width * actual.height), diff };
}

const step = (page, n) => page.evaluate((k) => window.stackrunner.step(k), n);
const savedProgress = (page) => page.evaluate(() => {
  const p = Module._sr_web_saved_progress();
  const text = UTF8ToString(p);
  Module._free(p);
  return JSON.parse(text);
});

const report = (page) => page.evaluate(() => {
  const p = Module._sr_web_report();
  const text = UTF8ToString(p);
  Module._free(p);
  return JSON.parse(text);
});
// The tab going out of sight and back, as the browser tells the page.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

let marker = 0;
let firstLoadSaves = null;

test('the page starts, a tap and a drag play the run, and the picture matches the golden', async () => {
  const t0 = Date.now();
  const { page, problems, bytes } = await open('frames=manual&args=' +
    encodeURIComponent('--scene-file /fixtures/tap_drag.json --dt 0.0166666667'));
  measured.readyWallMs = Date.now() - t0;
  measured.firstFrameMs = Math.round(await page.evaluate(() => window.stackrunner.firstFrameMs));
  measured.downloadBytes = bytes();
  const canvasSize = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  assert.deepEqual(canvasSize, [viewport.width, viewport.height], 'the canvas fills the window at device pixels');

  await step(page, 30);
  const before = readPng(await page.screenshot());
  const cdp = await context.newCDPSession(page);
  const cx = viewport.width / 2, cy = viewport.height * 0.6;
  // The tap that starts the run.
  await touch(cdp, 'touchStart', [[cx, cy]]);
  await step(page, 2);
  await touch(cdp, 'touchEnd', []);
  await step(page, 20);
  // Steer left, then hold while the run goes on.
  await touch(cdp, 'touchStart', [[cx, cy]]);
  await step(page, 2);
  for (let i = 1; i <= 10; i++) {
    await touch(cdp, 'touchMove', [[cx - i * 8, cy]]);
    await step(page, 2);
  }
  await touch(cdp, 'touchEnd', []);
  await step(page, 40);
  const shot = await page.screenshot();
  fs.writeFileSync(path.join(outDir, 'tap-drag.png'), shot);
  const actual = readPng(shot);

  const moved = compare(actual, before);
  assert.ok(moved.share > 0.05, `the tap and drag changed little on screen (${(moved.share * 100).toFixed(1)}% of pixels)`);

  if (process.env.SR_UPDATE_GOLDEN || !fs.existsSync(goldenFile)) {
    fs.mkdirSync(path.dirname(goldenFile), { recursive: true });
    fs.writeFileSync(goldenFile, shot);
    console.log(`web: wrote the golden image ${path.relative(root, goldenFile)}`);
  }
  const result = compare(actual, readPng(fs.readFileSync(goldenFile)));
  if (result.diff) fs.writeFileSync(path.join(outDir, 'tap-drag.diff.png'), PNG.sync.write(result.diff));
  assert.ok(result.share <= kMaxDifferentShare,
    `the picture differs from ${path.relative(root, goldenFile)} in ${(result.share * 100).toFixed(2)}% of pixels ` +
    `(allowed ${kMaxDifferentShare * 100}%)${result.reason ? ': ' + result.reason : ''}; see build-web/test-out/ ` +
    '(a deliberate change of the look: SR_UPDATE_GOLDEN=1 scripts/web-test writes the golden anew)');

  // A hidden tab holds the game (a phone's browser may keep the page running).
  const t0Game = (await report(page)).time;
  await setHidden(page, true);
  await step(page, 30);
  const tHidden = (await report(page)).time;
  await setHidden(page, false);
  await step(page, 30);
  const tShown = (await report(page)).time;
  assert.ok(tHidden - t0Game < 0.05, `game time ran on while the tab was hidden (${t0Game} -> ${tHidden})`);
  assert.ok(tShown - tHidden > 0.3, `game time did not go on when the tab came back (${tHidden} -> ${tShown})`);

  // A save through the game's own store is copied to IndexedDB by the write itself.
  marker = 1000 + Math.floor(Math.random() * 100000);
  const pendingAfterWrite = await page.evaluate((m) => {
    Module.ccall('sr_web_save_int', null, ['string', 'number'], ['WebTestMarker', m]);
    return window.stackrunner.savesPending;
  }, marker);
  assert.equal(pendingAfterWrite, 1, 'the write did not schedule a copy to IndexedDB');
  const err = await page.evaluate(() => window.stackrunner.savesSettled());
  assert.equal(err, null, `copying the saves to IndexedDB failed: ${err}`);
  firstLoadSaves = await savedProgress(page);
  assert.equal(firstLoadSaves.WebTestMarker, marker);
  assert.deepEqual(problems, [], 'the page reported errors');
  await page.close();
});

test('a second load of the page finds the saved progress the first wrote', async () => {
  assert.ok(firstLoadSaves, 'the first load did not get as far as saving');
  const { page, problems } = await open('frames=manual');
  const saves = await savedProgress(page);
  for (const [key, value] of Object.entries(firstLoadSaves))
    assert.deepEqual(saves[key], value, `saved key ${key} after the reload`);
  assert.deepEqual(problems, [], 'the page reported errors');
  await page.close();
});

test('phone-sized screenshot', { skip: !process.env.SR_WEB_SHOT }, async () => {
  const phone = await browser.newContext({ viewport: { width: 393, height: 852 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const page = await phone.newPage();
  await page.goto(`${base}?frames=manual&args=${encodeURIComponent('--dt 0.0166666667')}`);
  await page.waitForFunction(() => window.stackrunner && window.stackrunner.ready, null, { timeout: 120000 });
  measured.phoneCanvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  const cdp = await phone.newCDPSession(page);
  await step(page, 30);
  await touch(cdp, 'touchStart', [[196, 500]]);
  await step(page, 2);
  await touch(cdp, 'touchEnd', []);
  await step(page, 60);
  fs.writeFileSync(path.resolve(root, process.env.SR_WEB_SHOT), await page.screenshot());
  await phone.close();
});
