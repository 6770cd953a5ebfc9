// The WebAssembly build in Debian's headless Chromium (SwiftShader WebGL):
//   node tests/web/test-web.mjs --site dist/morun-web --native build/morun [--work DIR]
// serves the built folder on 127.0.0.1, and checks
//   - frames of the bundled production every 20 s against the native
//     capture of the same frames (mean absolute difference per channel),
//     nothing drawn over them,
//   - a wide-line fixture: its lines as wide as the native capture's,
//   - productions with findings: they play, their findings in a note,
//   - the sound: the AudioContext runs, the music follows the click, the
//     pictures' t is the heard position plus the lead; without Web Audio
//     it plays in silence,
//   - the backing store at pixel ratios 1, 2 and 3; a good load (the bar's
//     bytes, no failed request, the size); the failures' lines,
//   - the player: pause, a seek and a link to a moment (against the native
//     capture), a held picture at a new size, the arrow keys, the controls,
//     replay, touch, fullscreen.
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
// The picture's t against the heard position (seconds), and the click to
// the first sample heard (the full bar's second included).
const HEARD_TOLERANCE = 0.015;
const CLICK_TO_MUSIC = 1.2;
// Everything a good load of the page downloads, in bytes.
const PAGE_BYTES = 6.5e6;
// The seek's target (seconds of the track): a frame of the native capture.
const SEEK_SECONDS = EVERY / FPS;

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
// Every request the server answered since the last clear: path, status, bytes.
const requests = [];
// /no-program/ is the site without its morun.wasm (a program that does not
// load); /gated/ the site whose track stops halfway until `gate.open()`.
const NO_PROGRAM = '/no-program/';
const GATED = '/gated/';
const gate = { opened: Promise.resolve(), open: () => {} };
function closeGate() {
  gate.opened = new Promise((resolve) => { gate.open = resolve; });
}
function serve() {
  const server = http.createServer((req, res) => {
    let url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const noProgram = url.startsWith(NO_PROGRAM), gated = url.startsWith(GATED);
    if (noProgram) url = '/' + url.slice(NO_PROGRAM.length);
    if (gated) url = '/' + url.slice(GATED.length);
    const file = url.startsWith('/fixtures/') ? path.join(fixtures, url.slice('/fixtures/'.length))
                                              : path.join(site, url === '/' ? 'index.html' : url);
    const answer = (status, data) => {
      requests.push({ url: req.url, status, bytes: data ? data.length : 0 });
      if (!data) { res.writeHead(status); res.end(); return; }
      res.writeHead(status, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Content-Length': data.length });
      if (!gated || path.extname(file) !== '.mp3') { res.end(data); return; }
      const half = data.length >> 1;
      res.write(data.subarray(0, half));
      gate.opened.then(() => res.end(data.subarray(half)));
    };
    if (!file.startsWith(site) && !file.startsWith(fixtures)) return answer(403);
    if (noProgram && url === '/morun.wasm') return answer(404);
    fs.readFile(file, (err, data) => (err ? answer(404) : answer(200, data)));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A page at width x height CSS pixels; `scale` is the device pixel ratio,
// `touch` a phone's touch screen.
async function openPage(browser, url, width, height, { scale = 1, touch = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  page.on('pageerror', (e) => console.log('page error:', e.stack || e.message));
  page.on('dialog', (d) => d.dismiss());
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
  const noTrack = path.join(fixtures, 'no-track');
  fs.mkdirSync(noTrack, { recursive: true });
  fs.copyFileSync(path.join(here, 'wide-line.xml'), path.join(noTrack, 'script.xml'));
  const missingPicture = path.join(fixtures, 'missing-picture');
  fs.cpSync(path.join(root, 'data'), missingPicture, { recursive: true });
  fs.rmSync(path.join(missingPicture, 'tobal.tga'));

  const nativeFrames = path.join(work, 'native');
  capture(nativeFrames, ['--fps', String(FPS), '--every', String(EVERY), '--end', String(LAST_FRAME / FPS + 0.3)]);
  const nativeWide = path.join(work, 'native-wide');
  capture(nativeWide, ['--data', wide, '--fps', String(WIDE.fps), '--size', `${WIDE.width}x${WIDE.height}`,
                       '--every', String(WIDE.frame), '--end', String(WIDE.frame / WIDE.fps + 0.3)]);

  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'morun-chromium-'));
  const launch = (extra = []) => puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${userData}`, ...extra],
  });
  const browser = await launch();
  await browser.defaultBrowserContext().overridePermissions(new URL(base).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  try {
    // 1. The production's frames against the native capture.
    {
      const started = Date.now();
      const page = await openPage(browser, `${base}?frame=${LAST_FRAME}&fps=${FPS}&every=${EVERY}`, 640, 480);
      const state = await waitState(page, ['frame', 'end', 'check'], 20 * 60 * 1000);
      const seconds = (Date.now() - started) / 1000;
      const drawn = await page.evaluate(() => Module._morun_web_frames_drawn());
      console.log(`frame mode: ${drawn} frames drawn in ${seconds.toFixed(1)} s (${(drawn / seconds).toFixed(1)} frames/s, loading included)`);
      const bare = await page.evaluate(() => document.getElementById('controls').hidden &&
                                       document.getElementById('overlay').hidden);
      check('the frame mode draws nothing over the picture', bare);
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
    // 3. Productions with findings play as the desktop plays them (a
    // script that does not parse: the track over nothing; a missing
    // picture: drawn untextured), their findings in a note named as the
    // folder was given.
    for (const [name, finding] of [
      ['broken', /^fixtures\/broken\/script\.xml:1: error: not well-formed XML/],
      ['missing-picture', /^fixtures\/missing-picture\/script\.xml:\d+: error: .* fixtures\/missing-picture\/tobal\.tga: missing/],
    ]) {
      const page = await openPage(browser, `${base}?data=fixtures/${name}`, 640, 480);
      const state = await waitState(page, ['check', 'ready', 'end'], 5 * 60 * 1000);
      const findings = await page.evaluate(() => !document.getElementById('findings').hidden &&
                                           document.getElementById('findings-text').textContent);
      if (state === 'ready') await page.click('#overlay');
      const final = await waitState(page, ['check', 'playing', 'end'], 5 * 60 * 1000);
      check(`a production with findings (${name}) plays, its findings in a note`, final === 'playing' &&
            finding.test(findings || ''), `${final}; note: ${findings}`);
      await page.close();
    }
    // 4. The sound: the AudioContext runs, the music follows the click, and
    // each frame's t is the heard position when it was drawn (the context's
    // output timestamp at that moment) plus the lead; the frame rate.
    {
      const page = await openPage(browser, base, 640, 480);
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      await page.evaluate(() => { window.morunRecordFrames = true; });
      await page.click('#overlay');
      await waitState(page, ['playing', 'end', 'check'], 5 * 60 * 1000);
      const before = await page.evaluate(() => ({ frames: Module._morun_web_frames_drawn(), now: performance.now() }));
      await new Promise((r) => setTimeout(r, PLAY_SECONDS * 1000));
      const after = await page.evaluate((since) => {
        const sound = Module.morunSound, context = sound.context;
        const stamp = context.getOutputTimestamp();
        // When the track's first sample was heard, on the page's clock.
        const firstHeard = stamp.performanceTime + (window.morunAudioStart.contextTime - stamp.contextTime) * 1000;
        const frames = window.morunDrawn.filter((f) => f.now >= since && f.stamp);
        return { state: context.state, latency: context.outputLatency, clicked: window.morunClickedAt, firstHeard,
                 sinceStart: stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000 -
                             window.morunAudioStart.contextTime,
                 t: Module._morun_web_picture_time(), frames: Module._morun_web_frames_drawn(), now: performance.now(),
                 // Heard (output timestamp) and sent out (current time) positions as each frame was drawn.
                 gaps: frames.map((f) => {
                   const heard = f.offset + f.stamp.contextTime + (f.now - f.stamp.performanceTime) / 1000 - f.startedAt;
                   const sent = f.offset + f.currentTime - f.startedAt;
                   return [f.t - heard, f.t - sent, f.t - (sent - context.outputLatency)];
                 }) };
      }, before.now);
      const fps = (after.frames - before.frames) / ((after.now - before.now) / 1000);
      console.log(`live: ${fps.toFixed(1)} frames/s at 640 x 480 in headless Chromium`);
      const clockGap = after.t - CLOCK_LEAD - after.sinceStart;
      check('the sound plays and the pictures follow its clock', after.state === 'running' &&
            Math.abs(clockGap) <= CLOCK_TOLERANCE,
            `AudioContext ${after.state}, t ${after.t.toFixed(3)} s, heard since the start ${after.sinceStart.toFixed(3)} s, ` +
            `t - 0.2 - heard = ${clockGap.toFixed(3)} s`);
      const followed = (after.firstHeard - after.clicked) / 1000;
      check('the music follows the click within 1.2 s', followed > 0 && followed <= CLICK_TO_MUSIC,
            `${followed.toFixed(3)} s from the click to the first sample heard (the full bar's second included)`);
      const ms = (values) => {
        const mean = values.reduce((a, v) => a + v, 0) / values.length;
        return `mean ${(1000 * mean).toFixed(1)} ms, from ${(1000 * Math.min(...values)).toFixed(1)} to ` +
               `${(1000 * Math.max(...values)).toFixed(1)} ms`;
      };
      const heardGaps = after.gaps.map((g) => g[0] - CLOCK_LEAD);
      const meanGap = heardGaps.reduce((a, v) => a + v, 0) / Math.max(1, heardGaps.length);
      check('the pictures are on the heard beat', heardGaps.length > 0 && Math.abs(meanGap) <= HEARD_TOLERANCE,
            `t - 0.2 - heard position when drawn: ${ms(heardGaps)} over ${heardGaps.length} frames ` +
            `(against the sound sent out, without the output latency of ${(1000 * after.latency).toFixed(0)} ms: ` +
            `${ms(after.gaps.map((g) => g[1] - CLOCK_LEAD))}; against that less the latency: ` +
            `${ms(after.gaps.map((g) => g[2] - CLOCK_LEAD))})`);
      await page.close();
    }
    // A browser without Web Audio plays in silence on the page's clock.
    {
      const page = await browser.newPage();
      await page.setViewport({ width: 640, height: 480 });
      await page.evaluateOnNewDocument(() => { window.AudioContext = undefined; window.webkitAudioContext = undefined; });
      await page.goto(base);
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      await page.click('#overlay');
      await waitState(page, ['playing'], 60 * 1000);
      const from = await page.evaluate(() => Module._morun_web_position());
      await new Promise((r) => setTimeout(r, 1000));
      const to = await page.evaluate(() => Module._morun_web_position());
      check('without Web Audio it plays in silence', to - from > 0.5, `position ${from.toFixed(2)} -> ${to.toFixed(2)} s in 1 s`);
      await page.close();
    }
    // 5. The backing store: the CSS size times the device pixel ratio,
    // capped at 1440 x 1080 unless ?quality=full (the ratio squared would
    // give 1440 x 1080 at 1.5, 2560 x 1920 at 2).
    {
      const cases = [[1, '', 640, 480], [1.5, '', 960, 720], [2, '', 1280, 960], [3, '', 1440, 1080],
                     [3, '?quality=full', 1920, 1440]];
      const seen = [];
      let ok = true;
      for (const [scale, query, width, height] of cases) {
        const page = await openPage(browser, base + query, 640, 480, { scale });
        await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
        const got = await page.evaluate(() => [document.getElementById('canvas').width,
                                               document.getElementById('canvas').height,
                                               document.getElementById('canvas').getBoundingClientRect().width]);
        ok = ok && got[0] === width && got[1] === height && got[2] === 640;
        seen.push(`ratio ${scale}${query}: ${got[0]} x ${got[1]} (CSS width ${got[2]})`);
        await page.close();
      }
      check('the backing store is the CSS size times the pixel ratio, capped', ok, seen.join(', '));
    }
    // 6. A good load: the bar's bytes reach the total, no request fails (the
    // favicon among them), the page's files are small, and the console has
    // no warning (a deprecated audio node, the program's status lines).
    {
      requests.length = 0;
      const page = await browser.newPage();
      await page.setViewport({ width: 640, height: 480 });
      const warnings = [];
      page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') warnings.push(m.text()); });
      await page.goto(base);
      const state = await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      const bar = await page.evaluate(() => ({ ...window.morunProgress, text: document.getElementById('bytes').textContent }));
      await page.click('#overlay');
      await waitState(page, ['playing'], 60 * 1000);
      await page.close();
      const failedRequests = requests.filter((r) => r.status !== 200).map((r) => `${r.url} ${r.status}`);
      const bytes = requests.reduce((a, r) => a + r.bytes, 0);
      check('a good load: the bar reaches the total, nothing fails, the files are small', state === 'ready' &&
            bar.total > 0 && bar.loaded === bar.total && failedRequests.length === 0 && bytes < PAGE_BYTES &&
            warnings.length === 0,
            `bar ${bar.loaded} of ${bar.total} bytes ("${bar.text}"); ${requests.length} requests, ` +
            `${(bytes / 1e6).toFixed(2)} MB in all (target ${PAGE_BYTES / 1e6}); failed: ${failedRequests.join(', ') || 'none'}; ` +
            `console warnings: ${warnings.join(' | ') || 'none'}`);
    }
    // The bar shows the bytes while the files arrive (the track held
    // halfway), and a click then starts the production once it is loaded.
    {
      closeGate();
      const page = await openPage(browser, base + GATED.slice(1), 640, 480);
      await page.waitForFunction(() => window.morunProgress.total > 0 &&
                                 window.morunProgress.loaded < window.morunProgress.total, { timeout: 60 * 1000 });
      const during = await page.evaluate(() => ({ ...window.morunProgress, state: window.morunState,
        bar: document.getElementById('progress-bar').style.width, text: document.getElementById('bytes').textContent }));
      await page.click('#overlay');
      gate.open();
      const state = await waitState(page, ['playing', 'check'], 5 * 60 * 1000);
      check('the bar shows the bytes during the download; a click then starts once loaded',
            during.state === 'loading' && /^\d+\.\d of \d+\.\d MB$/.test(during.text) && parseFloat(during.bar) < 100 &&
            state === 'playing', `during: ${during.loaded} of ${during.total} bytes, "${during.text}", bar ${during.bar}; ` +
            `after the click: ${state}`);
      await page.close();
    }
    // 7. Failures, each a line on the page: no WebGL (nothing downloaded),
    // a program that does not load, a missing folder (its script asked for
    // alone), a track that does not play.
    {
      const noGlData = fs.mkdtempSync(path.join(os.tmpdir(), 'morun-chromium-'));
      const noGl = await puppeteer.launch({ executablePath: chromiumPath, headless: true,
        args: ['--headless', '--no-sandbox', '--disable-webgl', '--no-first-run', `--user-data-dir=${noGlData}`] });
      const cases = [
        { name: 'without WebGL', browser: noGl, url: base, state: 'nowebgl', line: /WebGL/, asked: /morun\.wasm|data\//, most: 0 },
        { name: 'without its program', browser, url: base + NO_PROGRAM.slice(1), state: 'noprogram', line: /morun\.wasm/ },
        { name: 'for a missing folder', browser, url: `${base}?data=fixtures/nothing`, state: 'check',
          line: /fixtures\/nothing\/script\.xml \(404\)/, asked: /\/fixtures\/nothing\//, most: 1 },
        { name: 'for a production without its track', browser, url: `${base}?data=fixtures/no-track`, state: 'check',
          line: /fixtures\/no-track\/tevino\.mp3 is missing/ },
      ];
      try {
        for (const c of cases) {
          requests.length = 0;
          const page = await openPage(c.browser, c.url, 640, 480);
          const state = await waitState(page, ['ready', 'check', 'nowebgl', 'noprogram'], 5 * 60 * 1000);
          const line = await page.evaluate(() => document.getElementById('play').textContent + ' ' +
                                           document.getElementById('note').textContent);
          await page.close();
          // Without WebGL only the page itself is fetched.
          const asked = c.asked ? requests.filter((r) => c.asked.test(r.url)).length : 0;
          check(`a page ${c.name} says so in a line`, state === c.state && c.line.test(line) &&
                (!c.asked || asked <= c.most), `${state}: ${line}${c.asked ? `; ${asked} request(s)` : ''}`);
        }
      } finally {
        await noGl.close();
        fs.rmSync(noGlData, { recursive: true, force: true });
      }
    }
    // 8. The player: pause holds the picture and the sound; a seek and a
    // link to its moment land on the native capture's frame there; the
    // arrow keys move 5 s; the controls hide when the pointer rests.
    {
      const seekFrame = SEEK_SECONDS * FPS;
      const nativeSeek = readPng(frameFile(nativeFrames, seekFrame));
      const matches = (frame) => {
        if (!frame) return [false, 'no frame'];
        const d = difference(rgbOf(frame), nativeSeek);
        return [Math.max(...d) <= WORST_TARGET && d.reduce((a, v) => a + v, 0) / 3 <= MEAN_TARGET,
                `mean abs difference ${d.map((v) => v.toFixed(2)).join(' ')}`];
      };
      const position = (page) => page.evaluate(() => Module._morun_web_position());
      const page = await openPage(browser, `${base}?fps=${FPS}`, 640, 480);
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      await page.click('#overlay');
      await waitState(page, ['playing'], 60 * 1000);
      await page.waitForFunction(() => Module._morun_web_position() > 1, { timeout: 60 * 1000 });
      await page.keyboard.press('Space');
      await waitState(page, ['paused'], 10 * 1000);
      const held = await page.evaluate(() => [Module._morun_web_picture_time(), Module._morun_web_frames_drawn()]);
      await new Promise((r) => setTimeout(r, 1000));
      const later = await page.evaluate(() => [Module._morun_web_picture_time(), Module._morun_web_frames_drawn(),
                                               Module.morunSound.source === null]);
      await page.keyboard.press('Space');
      await new Promise((r) => setTimeout(r, 500));
      const resumed = await page.evaluate(() => [Module._morun_web_picture_time(), Module.morunSound.source !== null]);
      check('pause stops the picture time and the sound', held[0] === later[0] && held[1] === later[1] && later[2] &&
            resumed[0] > held[0] && resumed[1],
            `t ${held[0].toFixed(3)} s held for 1 s (${later[1] - held[1]} frames drawn), sound stopped: ${later[2]}; ` +
            `resumed to ${resumed[0].toFixed(3)} s`);

      // A seek with the bar, paused: the frame at its target.
      await page.keyboard.press('Space');
      await waitState(page, ['paused'], 10 * 1000);
      await page.evaluate((to) => {
        window.morunFrames = {};
        window.morunWantSeekFrame = true;
        const bar = document.getElementById('seek');
        bar.value = to;
        bar.dispatchEvent(new Event('input'));
        bar.dispatchEvent(new Event('change'));
      }, SEEK_SECONDS);
      const seekStarted = Date.now();
      await waitState(page, ['seeking'], 10 * 1000).catch(() => {});
      await waitState(page, ['paused'], 5 * 60 * 1000);
      const seekSeconds = (Date.now() - seekStarted) / 1000;
      const seeked = (await framesOf(page))[seekFrame];
      if (seeked) writePng(path.join(work, 'web-seek.png'), rgbOf(seeked));
      const [seekOk, seekDetail] = matches(seeked);
      check('a seek lands on the native capture\'s frame', seekOk && await position(page) === SEEK_SECONDS,
            `to ${SEEK_SECONDS} s: frame ${seekFrame}, ${seekDetail}; its ${seekFrame + 1} frames drawn in ` +
            `${seekSeconds.toFixed(1)} s`);

      // A new window size clears the canvas: the held picture is drawn again.
      await page.setViewport({ width: 800, height: 600 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const shot = path.join(work, 'web-resized.png');
      await page.screenshot({ path: shot });
      const brightness = (image) => ink(image) / (image.width * image.height);
      const resized = seeked ? brightness(readPng(shot)) / brightness(rgbOf(seeked)) : 0;
      check('a paused picture is drawn again at a new size', resized > 0.5 && resized < 2,
            `brightness ${resized.toFixed(2)} of the frame before`);
      await page.setViewport({ width: 640, height: 480 });

      await page.click('#link');
      await page.waitForFunction(() => window.morunLastLink, { timeout: 10 * 1000 });
      const link = await page.evaluate(() => window.morunLastLink);
      const copied = await page.waitForFunction(() => window.morunLinkCopied, { timeout: 10 * 1000 })
        .then(() => page.evaluate(() => navigator.clipboard.readText().catch((e) => String(e))), (e) => String(e));
      await page.keyboard.press('ArrowLeft');
      await waitState(page, ['paused'], 5 * 60 * 1000);
      const back = await position(page);
      check('the arrow keys move 5 s', Math.abs(back - (SEEK_SECONDS - 5)) < 1e-9, `${SEEK_SECONDS} s -> ${back} s`);

      await page.mouse.move(100, 100);
      const shown = await page.evaluate(() => !document.getElementById('controls').classList.contains('resting'));
      const hid = await page.waitForFunction(() => document.getElementById('controls').classList.contains('resting'),
                                             { timeout: 20 * 1000 }).then(() => true, () => false);
      await page.mouse.move(200, 200);
      const back2 = await page.evaluate(() => !document.getElementById('controls').classList.contains('resting'));
      check('the controls show on a move and hide when the pointer rests', shown && hid && back2);
      await page.close();

      // The link: opened, it starts there after the click.
      const linked = await browser.newPage();
      await linked.setViewport({ width: 640, height: 480 });
      await linked.evaluateOnNewDocument(() => { window.morunWantSeekFrame = true; });
      await linked.goto(link);
      await waitState(linked, ['ready', 'check'], 5 * 60 * 1000);
      await linked.click('#overlay');
      await waitState(linked, ['playing'], 5 * 60 * 1000);
      const [linkOk, linkDetail] = matches((await framesOf(linked))[seekFrame]);
      const from = await position(linked);
      check('a link to the moment starts there', link.endsWith(`#t=${SEEK_SECONDS.toFixed(1)}`) && copied === link &&
            linkOk && from >= SEEK_SECONDS, `${link} (copied: ${copied === link ? 'yes' : copied}), frame ${seekFrame}: ${linkDetail}, ` +
            `playing from ${from.toFixed(2)} s`);
      await linked.close();
    }
    // 9. The end screen's replay starts again (a seek to the last second,
    // replayed at 1 frame per second).
    {
      const page = await openPage(browser, `${base}?fps=1`, 640, 480);
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      await page.click('#overlay');
      await waitState(page, ['playing'], 60 * 1000);
      await page.evaluate(() => {
        const bar = document.getElementById('seek');
        bar.value = Module.morunSound.length - 0.5;
        bar.dispatchEvent(new Event('change'));
      });
      await waitState(page, ['end'], 5 * 60 * 1000);
      const screen = await page.evaluate(() => document.getElementById('play').textContent + ' ' +
                                         (document.getElementById('replay').hidden ? 'no replay button' : 'replay button'));
      await page.click('#replay');
      await waitState(page, ['playing'], 60 * 1000);
      await new Promise((r) => setTimeout(r, 500));
      const again = await page.evaluate(() => Module._morun_web_position());
      check('the end screen\'s replay starts again', /The end\. replay button/.test(screen) && again > 0 && again < 2,
            `${screen}; then playing at ${again.toFixed(2)} s`);
      await page.close();
    }
    // 10. A touch screen: "tap to play", no keyboard hints, a tap shows and
    // hides the controls; F (a keyboard) still toggles fullscreen.
    {
      const page = await openPage(browser, base, 412, 915, { scale: 2.625, touch: true });
      await waitState(page, ['ready', 'check'], 5 * 60 * 1000);
      const text = await page.evaluate(() => document.getElementById('play').textContent + ' ' +
                                       document.getElementById('note').textContent);
      await page.touchscreen.tap(200, 450);
      await waitState(page, ['playing'], 60 * 1000);
      const resting = () => page.evaluate(() => document.getElementById('controls').classList.contains('resting'));
      const before = await resting();
      await page.touchscreen.tap(200, 450);
      const after = await resting();
      await page.touchscreen.tap(200, 450);
      const again = await resting();
      const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      check('a touch screen: tap to play, a tap toggles the controls', /^tap to play/.test(text) &&
            !/Space|F:|click/.test(text) && before !== after && after !== again,
            `"${text}", controls resting ${before} -> ${after} -> ${again}; backing store ${size.join(' x ')}`);
      await page.close();
      const desk = await openPage(browser, base, 640, 480);
      await waitState(desk, ['ready', 'check'], 5 * 60 * 1000);
      await desk.click('#overlay');
      await waitState(desk, ['playing'], 60 * 1000);
      await desk.keyboard.press('f');
      const full = await desk.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10 * 1000 })
        .then(() => true, () => false);
      await desk.keyboard.press('f');
      const left = await desk.waitForFunction(() => document.fullscreenElement === null, { timeout: 10 * 1000 })
        .then(() => true, () => false);
      check('F toggles fullscreen', full && left);
      await desk.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
}

main().catch((e) => { console.log('FAIL the test itself: ' + (e.stack || e)); failed++; })
  .finally(() => { console.log(`${passed} passed, ${failed} failed`); process.exit(failed ? 1 : 0); });
