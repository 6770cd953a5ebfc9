// The WebAssembly build in Debian's headless Chromium (SwiftShader WebGL):
//   node tests/web/test-web.mjs --site dist/morun-web --native build/morun [--work DIR]
// serves the built folder on 127.0.0.1, and checks
//   - frames of the bundled production every 20 s against the native
//     capture of the same frames (mean absolute difference per channel),
//   - a wide-line fixture: its lines as wide as the native capture's,
//   - a production that fails to load: one line in the page,
//   - the sound: the AudioContext runs and the pictures' t follows the
//     track's position on its clock.
// Prints the figures, one line per check, and `N passed, N failed`.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const site = path.resolve(args.site || path.join(root, 'dist/morun-web'));
const native = path.resolve(args.native || path.join(root, 'build/morun'));
const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'morun-web-test-'));
const chromiumPath = process.env.MORUN_CHROMIUM || '/usr/bin/chromium';

// The production's frames compared: every 20 s at 10 frames per second.
const FPS = 10;
const EVERY = 200;
const LAST_FRAME = 1800;  // t = 180.2 s, inside the 200 s track
// Targets (of 255) for the mean absolute difference per channel, over the
// compared frames and in the worst one (measured: 0.17 and 0.49).
const MEAN_TARGET = 1;
const WORST_TARGET = 4;
// The wide-line fixture: drawn at 1280 x 960, where one picture pixel is two.
const WIDE = { width: 1280, height: 960, frame: 20, fps: 10 };
const WIDTH_RATIO_RANGE = [0.85, 1.18];
// The sound: t after 5 s of playing, against the AudioContext's clock.
const PLAY_SECONDS = 5;
const CLOCK_TOLERANCE = 0.1;
const CLOCK_LEAD = 0.2;

let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

// --- PNG reading (8-bit RGB or RGBA, not interlaced: what the capture writes)
function readPng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, colourType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); colourType = data[9]; }
    else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) for (let k = 0; k < 3; k++) out[(y * width + x) * 3 + k] = line[x * channels + k];
    prev = line;
  }
  return { width, height, rgb: out };
}

// Writes an RGB image as a PNG (the browser's frames kept beside the native
// ones in the work folder, to look at when a check fails).
function crc32(buf) {
  let c = ~0;
  for (const b of buf) { c ^= b; for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1)); }
  return ~c >>> 0;
}
function writePng(file, image) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8); head.writeUInt32BE(data.length, 0); head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(image.width, 0); ihdr.writeUInt32BE(image.height, 4); ihdr[8] = 8; ihdr[9] = 2;
  const raw = Buffer.alloc((image.width * 3 + 1) * image.height);
  for (let y = 0; y < image.height; y++) image.rgb.copy(raw, y * (image.width * 3 + 1) + 1, y * image.width * 3, (y + 1) * image.width * 3);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

function rgbOf(frame) {
  const out = Buffer.alloc(frame.width * frame.height * 3);
  for (let i = 0; i < frame.width * frame.height; i++) for (let k = 0; k < 3; k++) out[i * 3 + k] = frame.pixels[i * 4 + k];
  return { width: frame.width, height: frame.height, rgb: out };
}

// Mean absolute difference per channel (R, G, B).
function difference(a, b) {
  const sums = [0, 0, 0];
  for (let i = 0; i < a.rgb.length; i++) sums[i % 3] += Math.abs(a.rgb[i] - b.rgb[i]);
  return sums.map((s) => s / (a.width * a.height));
}

// Pixels brighter than the background (sum of channel excess): the ink of
// thin lines on a dark picture.
function ink(image) {
  let sum = 0;
  for (let i = 0; i < image.rgb.length; i++) sum += image.rgb[i];
  return sum;
}

// --- the native capture
function capture(dir, extra) {
  fs.rmSync(dir, { recursive: true, force: true });
  const result = spawnSync(native, ['--capture', dir, ...extra], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${native} --capture failed: ${result.stderr}`);
}
const frameFile = (dir, k) => path.join(dir, String(k).padStart(6, '0') + '.png');

// --- a static server: the built site, and the fixtures' folders under /fixtures/
const fixtures = path.join(work, 'fixtures');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.xml': 'text/xml' };
function serve() {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = url.startsWith('/fixtures/') ? path.join(fixtures, url.slice('/fixtures/'.length))
                                              : path.join(site, url === '/' ? 'index.html' : url);
    if (!file.startsWith(site) && !file.startsWith(fixtures)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openPage(browser, url, width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  page.on('pageerror', (e) => console.log('page error:', e.stack || e.message));
  await page.goto(url);
  return page;
}

async function waitState(page, states, timeoutMs) {
  await page.waitForFunction((s) => s.includes(window.morunState), { timeout: timeoutMs, polling: 250 }, states);
  return page.evaluate(() => window.morunState);
}

async function framesOf(page) {
  const keys = await page.evaluate(() => Object.keys(window.morunFrames).map(Number));
  const frames = {};
  for (const k of keys) {
    const f = await page.evaluate((key) => {
      const fr = window.morunFrames[key];
      let s = '';
      for (let i = 0; i < fr.pixels.length; i += 0x8000) s += String.fromCharCode.apply(null, fr.pixels.subarray(i, i + 0x8000));
      return { width: fr.width, height: fr.height, data: btoa(s) };
    }, k);
    frames[k] = { width: f.width, height: f.height, pixels: Buffer.from(f.data, 'base64') };
  }
  return frames;
}

async function main() {
  fs.mkdirSync(fixtures, { recursive: true });
  // The fixtures: SceneGreets alone (lines, stippled rings, discs), and a
  // production whose script does not parse.
  const wide = path.join(fixtures, 'wide-line');
  fs.mkdirSync(wide, { recursive: true });
  fs.copyFileSync(path.join(here, 'wide-line.xml'), path.join(wide, 'script.xml'));
  fs.copyFileSync(path.join(root, 'data/tevino.mp3'), path.join(wide, 'tevino.mp3'));
  const broken = path.join(fixtures, 'broken');
  fs.mkdirSync(broken, { recursive: true });
  fs.writeFileSync(path.join(broken, 'script.xml'), '<script><scenes num="1"><scene');
  fs.copyFileSync(path.join(root, 'data/tevino.mp3'), path.join(broken, 'tevino.mp3'));

  const nativeFrames = path.join(work, 'native');
  capture(nativeFrames, ['--fps', String(FPS), '--every', String(EVERY), '--end', String(LAST_FRAME / FPS + 0.3)]);
  const nativeWide = path.join(work, 'native-wide');
  capture(nativeWide, ['--data', wide, '--fps', String(WIDE.fps), '--size', `${WIDE.width}x${WIDE.height}`,
                       '--every', String(WIDE.frame), '--end', String(WIDE.frame / WIDE.fps + 0.3)]);

  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'morun-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${userData}`],
  });
  try {
    // 1. The production's frames against the native capture.
    {
      const started = Date.now();
      const page = await openPage(browser, `${base}?frame=${LAST_FRAME}&fps=${FPS}&every=${EVERY}`, 640, 480);
      const state = await waitState(page, ['frame', 'end', 'check'], 20 * 60 * 1000);
      const seconds = (Date.now() - started) / 1000;
      const drawn = await page.evaluate(() => Module._morun_web_frames_drawn());
      console.log(`frame mode: ${drawn} frames drawn in ${seconds.toFixed(1)} s (${(drawn / seconds).toFixed(1)} frames/s, loading included)`);
      const frames = await framesOf(page);
      let worst = 0, total = 0, count = 0, missing = 0;
      for (let k = 0; k <= LAST_FRAME; k += EVERY) {
        if (!frames[k] || !fs.existsSync(frameFile(nativeFrames, k))) { missing++; continue; }
        const ours = rgbOf(frames[k]);
        writePng(path.join(work, `web-${String(k).padStart(6, '0')}.png`), ours);
        const d = difference(ours, readPng(frameFile(nativeFrames, k)));
        const t = (CLOCK_LEAD + k / FPS).toFixed(1);
        console.log(`  frame ${k} (t = ${t} s): mean abs difference R ${d[0].toFixed(2)} G ${d[1].toFixed(2)} B ${d[2].toFixed(2)}`);
        for (const v of d) { worst = Math.max(worst, v); total += v; count++; }
      }
      const mean = count ? total / count : Infinity;
      check('frames every 20 s match the native capture', state === 'frame' && missing === 0 &&
            mean <= MEAN_TARGET && worst <= WORST_TARGET,
            `mean ${mean.toFixed(2)}, worst ${worst.toFixed(2)} of 255 per channel (targets ${MEAN_TARGET}, ${WORST_TARGET}); ${missing} missing`);
      await page.close();
    }
    // 2. Wide lines: as much ink as the native capture at 1280 x 960.
    {
      const page = await openPage(browser, `${base}?data=fixtures/wide-line&frame=${WIDE.frame}&fps=${WIDE.fps}&every=${WIDE.frame}`,
                                  WIDE.width, WIDE.height);
      const state = await waitState(page, ['frame', 'end', 'check'], 5 * 60 * 1000);
      const frames = await framesOf(page);
      const ours = frames[WIDE.frame] ? rgbOf(frames[WIDE.frame]) : null;
      if (ours) writePng(path.join(work, 'web-wide.png'), ours);
      const theirs = readPng(frameFile(nativeWide, WIDE.frame));
      const ratio = ours ? ink(ours) / ink(theirs) : 0;
      const d = ours && ours.width === theirs.width ? difference(ours, theirs) : [NaN, NaN, NaN];
      check('wide lines as wide as natively', state === 'frame' && ratio >= WIDTH_RATIO_RANGE[0] &&
            ratio <= WIDTH_RATIO_RANGE[1],
            `ink ratio ${ratio.toFixed(3)} (web / native), mean abs difference ${d.map((v) => v.toFixed(2)).join(' ')}`);
      await page.close();
    }
    // 3. A production that does not load: one line in the page.
    {
      const page = await openPage(browser, `${base}?data=fixtures/broken`, 640, 480);
      const state = await waitState(page, ['check', 'ready', 'end'], 5 * 60 * 1000);
      if (state === 'ready') await page.click('#overlay');
      const final = await waitState(page, ['check', 'playing', 'end'], 5 * 60 * 1000);
      const note = await page.evaluate(() => document.getElementById('note').textContent);
      check('a broken production gets one line in the page', final === 'check' && /script\.xml.*error/.test(note), note);
      await page.close();
    }
    // 4. The sound: the AudioContext runs, t follows its clock; the frame rate.
    {
      const page = await openPage(browser, base, 640, 480);
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      await page.click('#overlay');
      await waitState(page, ['playing', 'end', 'check'], 5 * 60 * 1000);
      const before = await page.evaluate(() => ({ frames: Module._morun_web_frames_drawn(), now: performance.now() }));
      await new Promise((r) => setTimeout(r, PLAY_SECONDS * 1000));
      const after = await page.evaluate(() => {
        const context = Module.SDL2.audioContext;
        return { state: context.state, heard: context.currentTime - window.morunAudioStart,
                 t: Module._morun_web_picture_time(), frames: Module._morun_web_frames_drawn(), now: performance.now() };
      });
      const fps = (after.frames - before.frames) / ((after.now - before.now) / 1000);
      console.log(`live: ${fps.toFixed(1)} frames/s at 640 x 480 in headless Chromium`);
      const gap = after.t - CLOCK_LEAD - after.heard;
      check('the sound plays and the pictures follow its clock', after.state === 'running' && Math.abs(gap) <= CLOCK_TOLERANCE,
            `AudioContext ${after.state}, t ${after.t.toFixed(3)} s, clock since the start ${after.heard.toFixed(3)} s, ` +
            `t - 0.2 - clock = ${gap.toFixed(3)} s`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
}

main().catch((e) => { console.log('FAIL the test itself: ' + (e.stack || e)); failed++; })
  .finally(() => { console.log(`${passed} passed, ${failed} failed`); process.exit(failed ? 1 : 0); });
