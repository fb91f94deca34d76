// Measures the browser build in headless Chromium with SwiftShader (not a test: figures only):
// the time from asking for the page to its first frame, the frames of the busiest layout with
// a stream of balls in flight, and what the page weighs on the wire.
//   node bench/web/frame.mjs [BUILD_DIR]        e.g. under taskset -c 0,1 beside bench_game
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const {address, openGame, start} = await import(path.join(root, 'web/driver.mjs'));
const build = path.resolve(process.argv[2] || path.join(root, 'build-web'));

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const mean = (a) => a.reduce((s, x) => s + x, 0) / a.length;
const f1 = (x) => x.toFixed(1);

let total = 0, totalGz = 0;
for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
  const d = fs.readFileSync(path.join(build, f));
  const gz = zlib.gzipSync(d, {level: 9}).length;
  total += d.length;
  totalGz += gz;
  console.log(`${f.padEnd(11)} ${(d.length / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzip`);
}
console.log(`page        ${(total / 1e6).toFixed(2)} MB, ${(totalGz / 1e6).toFixed(2)} MB gzip`);

const session = await start(build);
try {
  const loads = [];
  for (let i = 0; i < 3; ++i) {
    const ctx = await session.browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    await openGame(page, session.base, []);
    loads.push(await page.evaluate(() => Module.gfFirstFrame));
    await ctx.close();
  }
  console.log(`load to first frame: ${loads.map((x) => Math.round(x)).join(', ')} ms (median ${Math.round(median(loads))})`);

  // Level 206 plays layout 205, the one with the most cylinders; a shot every 6 frames keeps
  // about 20 balls in flight, as in bench_game.
  const script = ['set-pref CurLevel int 206', 'load-scene 0', 'wait-frames 3', 'press TapToStart', 'wait-seconds 0.5'];
  for (let i = 0; i < 400; ++i) script.push('tap 270 600', 'wait-frames 5');
  const ctx = await session.browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
  await openGame(page, address(session.base, {script: script.join('\n')}), []);
  await new Promise((r) => setTimeout(r, 4000));
  await page.evaluate(() => { Module.gfFrames.length = 0; });
  await new Promise((r) => setTimeout(r, 6000));
  const frames = await page.evaluate(() => Module.gfFrames);
  const work = frames.map((f) => f[0]), gap = frames.map((f) => f[1]).slice(1);
  console.log(`layout 205 at 540x960, ${frames.length} frames: inside the frame median ${f1(median(work))} ms, mean ${f1(mean(work))} ms;` +
              ` frame to frame median ${f1(median(gap))} ms, mean ${f1(mean(gap))} ms (${f1(1000 / mean(gap))} fps)`);
  await ctx.close();
} finally {
  await session.close();
}
