// A player's first and second visit to the served page: bytes over the wire, the time to the
// first frame (cold, then warm from the caches and the service worker), and the frame rate
// over 20 s of the bot's play at a phone's pixel ratio of 3 (the 3D view scaling itself).
//   node bench/web/visit.mjs [BUILD_DIR]      (pin it: taskset -c 12,13 node bench/web/visit.mjs)
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {WAIT, address, start} = await import(path.join(here, '../../web/driver.mjs'));
const session = await start(process.argv[2] || path.join(here, '../../build-web'));
const phone3 = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
try {
  const ctx = await session.browser.createBrowserContext();
  const visit = async (url) => {
    const page = await ctx.newPage();
    await page.setViewport(phone3);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.gfFirstFrame !== undefined, WAIT);
    const first = await page.evaluate(() => Module.gfFirstFrame);
    return {page, bytes, first};
  };
  const one = await visit(session.base);
  await one.page.waitForFunction(async () => (await navigator.serviceWorker.ready).active !== null, WAIT);
  await new Promise((r) => setTimeout(r, 1000));
  await one.page.close();
  const two = await visit(session.base);
  await two.page.close();
  console.log(`first visit: ${(one.bytes / 1e6).toFixed(2)} MB over the wire, first frame after ${Math.round(one.first)} ms`);
  console.log(`second visit: ${(two.bytes / 1e6).toFixed(3)} MB over the wire, first frame after ${Math.round(two.first)} ms`);

  const play = await visit(address(session.base, {autoplay: '1', levels: '20', verbose: '1'}));
  const scales = [];
  play.page.on('console', (m) => { const s = /the 3D view at ([\d.]+)/.exec(m.text()); if (s) scales.push(+s[1]); });
  await new Promise((r) => setTimeout(r, 3000));  // the scale settles
  const n0 = await play.page.evaluate(() => { window.gfCount = 0; const tick = () => { gfCount++; requestAnimationFrame(tick); }; requestAnimationFrame(tick); return 0; });
  await new Promise((r) => setTimeout(r, 20000));
  const frames = await play.page.evaluate(() => gfCount) - n0;
  console.log(`play at ratio 3: ${(frames / 20).toFixed(1)} frames a second over 20 s; the 3D view at ${scales.slice(-5).join(', ') || 'full'}`);
} finally {
  await session.close();
}
