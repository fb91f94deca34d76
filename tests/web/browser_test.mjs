// The browser build in headless Chromium (SwiftShader's WebGL2), driven through puppeteer-core:
// the first screen, touch to start and fire, sound after the first tap, a win that survives a
// reload, the store flushed when the page is hidden, the coin pusher's save, and the bot.
//   node tests/web/browser_test.mjs [BUILD_DIR]      (default build-web; exit 0 when all pass)
// GF_WEB_SHOTS=DIR also keeps the screenshots there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {WAIT, address, exitCode, openGame, readFile, start} = await import(path.join(here, '../../web/driver.mjs'));
const build = path.resolve(process.argv[2] || path.join(here, '../../build-web'));
const shots = process.env.GF_WEB_SHOTS;

// Level 1 plays layout 0: with this one it is won a second after it starts.
const EMPTY_LAYOUT = JSON.stringify({name: 'Level_0', children: [{name: 'Platform', tag: 'Platform', position: [0, 0, 8]}]});

// Pixel classes of a screenshot's rectangles, counted in the page (it decodes PNGs itself).
async function classify(page, png, rects) {
  return page.evaluate(async (b64, rects) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const g = c.getContext('2d');
    g.drawImage(bmp, 0, 0);
    const sx = bmp.width / innerWidth, sy = bmp.height / innerHeight;
    const out = {};
    for (const [name, [x0, y0, x1, y1]] of Object.entries(rects)) {
      const d = g.getImageData(Math.round(x0 * sx), Math.round(y0 * sy), Math.round((x1 - x0) * sx), Math.round((y1 - y0) * sy)).data;
      let white = 0, sky = 0, deep = 0;
      for (let i = 0; i < d.length; i += 4) {
        const r = d[i], gr = d[i + 1], b = d[i + 2];
        if (r > 225 && gr > 225 && b > 225) white++;
        else if (b > 200 && b > r + 40 && gr > r) sky++;                       // the light blue sky
        else if (b > 110 && b < 210 && r < 90 && b > r + 70 && b > gr + 40) deep++;  // the platform's deep blue
      }
      const n = d.length / 4;
      out[name] = {white: white / n, sky: sky / n, deep: deep / n};
    }
    return out;
  }, Buffer.from(png).toString('base64'), rects);
}

// A file as IndexedDB holds it for the game's data folder DB (null when it is not there).
async function idbFile(page, db, file) {
  await page.evaluate(() => {
    window.gfIdbFile = (db, file) => new Promise((resolve, reject) => {
      const open = indexedDB.open(db);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const d = open.result;
        if (!d.objectStoreNames.contains('FILE_DATA')) { d.close(); resolve(null); return; }
        const get = d.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(file);
        get.onerror = () => { d.close(); reject(get.error); };
        get.onsuccess = () => {
          d.close();
          const e = get.result;
          resolve(e ? {timestamp: +e.timestamp, text: e.contents ? new TextDecoder().decode(e.contents) : ''} : null);
        };
      };
    });
  });
  return page.evaluate((db, file) => window.gfIdbFile(db, file), db, file);
}

async function screenshot(page, name) {
  const png = await page.screenshot({type: 'png'});
  if (shots) fs.writeFileSync(path.join(shots, name), png);
  return png;
}

const results = [];
async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push([name, true]);
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push([name, false]);
    console.log(`FAIL ${name}\n${e.stack || e}`);
  }
}

const session = await start(build);
const {base, browser} = session;
const phone = {width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

try {
  await check('first screen: sky, platform and label, sharp at the device pixel ratio; a tap starts, the next fires, sound starts', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport(phone);
    const lines = [];
    await openGame(page, address(base, {verbose: '1'}), lines);
    assert.ok(lines.some((l) => l.includes('(drawable 1080x1920)')), 'the canvas is not drawn at twice its size:\n' + lines.join('\n'));
    await new Promise((r) => setTimeout(r, 500));
    const rects = {top: [20, 110, 520, 170], label: [170, 50, 370, 100], platform: [150, 280, 390, 380], tapText: [80, 625, 460, 680]};
    const before = await classify(page, await screenshot(page, 'web-start.png'), rects);
    assert.ok(before.top.sky > 0.9, 'no sky at the top: ' + JSON.stringify(before.top));
    assert.ok(before.platform.deep > 0.2, 'no platform: ' + JSON.stringify(before.platform));
    assert.ok(before.label.white > 0.04 && before.label.sky > 0.3, 'no level label: ' + JSON.stringify(before.label));
    assert.ok(before.tapText.white > 0.04, 'no "tap to start": ' + JSON.stringify(before.tapText));
    // Headless Chromium lets a page play sound at once; a phone holds it until the first touch,
    // as this suspended context stands for.
    await page.evaluate(() => Module.SDL2.audioContext.suspend());

    await page.touchscreen.tap(270, 650);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', WAIT);
    await new Promise((r) => setTimeout(r, 400));
    const shotsBefore = lines.filter((l) => l.includes('haptic: light')).length;
    await page.touchscreen.tap(270, 500);
    // A shot gives a light pulse; the debug log shows it.
    const deadline = Date.now() + 20000;
    while (lines.filter((l) => l.includes('haptic: light')).length === shotsBefore) {
      assert.ok(Date.now() < deadline, 'the second tap fired nothing:\n' + lines.join('\n'));
      await new Promise((r) => setTimeout(r, 100));
    }
    const after = await classify(page, await screenshot(page, 'web-play.png'), rects);
    assert.ok(after.tapText.white < 0.01, '"tap to start" still shows: ' + JSON.stringify(after.tapText));
    assert.ok(after.label.white > 0.04, 'the label went away: ' + JSON.stringify(after.label));
    assert.ok(!lines.some((l) => /OpenGL error|error:/.test(l)), 'errors in the log:\n' + lines.join('\n'));
    await ctx.close();
  });

  await check('a won level and its gems are still there after a reload', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    const lines = [];
    const win = ['wait-seconds 6', 'press NoThanks', 'wait-frames 2', 'expect-text CurLevelText Level 2', 'dump-prefs /tmp/won.json'];
    await openGame(page, address(base, {assets: JSON.stringify({'Levels/Level_0.json': EMPTY_LAYOUT}), script: win.join('\n')}), lines);
    assert.equal(await exitCode(page), 0, 'the winning script failed:\n' + lines.join('\n'));
    const won = JSON.parse(await readFile(page, '/tmp/won.json'));
    assert.equal(won.CurLevel, 2);
    assert.ok(won.Gems > 0, 'no gems for the win: ' + JSON.stringify(won));
    // The run's end writes the store and copies it to IndexedDB; the copy must have finished.
    await page.waitForFunction(() => Module.gfSaves > 0 && !Module.gfSyncBusy(), WAIT);

    const look = ['wait-frames 10', 'dump-texts /tmp/texts.json', 'dump-prefs /tmp/prefs.json', 'wait-seconds 3600'];
    await openGame(page, address(base, {script: look.join('\n')}), lines);
    const texts = JSON.parse(await readFile(page, '/tmp/texts.json'));
    const prefs = JSON.parse(await readFile(page, '/tmp/prefs.json'));
    assert.equal(texts.CurLevelText, 'Level 2');
    assert.equal(texts.GemsTotal, String(won.Gems));
    assert.equal(prefs.Gems, won.Gems);
    await screenshot(page, 'web-level2.png');
    await ctx.close();
  });

  await check('hiding the page holds the game still, writes the store and copies it to IndexedDB at once', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    const lines = [];
    await openGame(page, address(base, {script: 'set-pref WebProbe int 7\nwait-frames 100\ndump-state /tmp/hidden1.json\nwait-frames 30\ndump-state /tmp/hidden2.json\nwait-seconds 3600'}), lines);
    const asked = await page.evaluate(() => {
      const before = Module.gfSyncRequests;
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      document.dispatchEvent(new Event('visibilitychange'));
      return Module.gfSyncRequests - before;
    });
    assert.equal(asked, 1, 'hiding the page asked for no copy to IndexedDB');
    // Headless Chromium keeps drawing the emulated hidden page: frames go on, game time must not.
    const a = JSON.parse(await readFile(page, '/tmp/hidden1.json'));
    const b = JSON.parse(await readFile(page, '/tmp/hidden2.json'));
    assert.ok(b.frame - a.frame >= 30 && b.time === a.time, 'the game ran on while hidden: ' + JSON.stringify([a.time, b.time]));
    await page.waitForFunction(() => !Module.gfSyncBusy(), WAIT);
    await page.close();
    const again = await ctx.newPage();
    await openGame(again, address(base, {script: 'dump-prefs /tmp/prefs.json\nwait-seconds 3600'}), lines);
    assert.equal(JSON.parse(await readFile(again, '/tmp/prefs.json')).WebProbe, 7);
    await ctx.close();
  });
  await check('the coin pusher\'s save reaches IndexedDB by itself and its coins are back after a reload', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    const lines = [];
    const drop = ['set-pref Gems int 400', 'load-scene CoinPusher', 'wait-frames 3', 'press InsertCoinBut', 'wait-seconds 0.6',
      'press InsertCoinBut', 'wait-seconds 0.6', 'press InsertCoinBut', 'wait-seconds 1', 'dump-state /tmp/dropped.json', 'wait-seconds 3600'];
    await openGame(page, address(base, {script: drop.join('\n')}), lines);
    const dropped = JSON.parse(await readFile(page, '/tmp/dropped.json'));
    assert.equal(dropped.scene, 'CoinPusher', lines.join('\n'));
    // Once the coins have settled the store has nothing new to write: the machine's own saves
    // must still reach IndexedDB, again and again, as the plate moves the coins.
    let stamp = (await idbFile(page, '/data-scripted', '/data-scripted/CoinsData.json'))?.timestamp ?? 0;
    for (let i = 0; i < 2; i++) {
      await page.waitForFunction(async (s) => ((await window.gfIdbFile('/data-scripted', '/data-scripted/CoinsData.json'))?.timestamp ?? 0) > s, WAIT, stamp);
      stamp = (await idbFile(page, '/data-scripted', '/data-scripted/CoinsData.json')).timestamp;
    }
    // Held still, the last copy is what a reload finds.
    await page.evaluate(() => Module.pauseMainLoop());
    await page.waitForFunction(() => !Module.gfSyncBusy(), WAIT);
    const stored = await idbFile(page, '/data-scripted', '/data-scripted/CoinsData.json');
    const coins = JSON.parse(stored.text).Position.length;
    assert.ok(coins >= dropped.coins - 1 && coins > 50, `IndexedDB holds ${coins} coins, the machine had ${dropped.coins}`);
    await page.close();

    const again = await ctx.newPage();
    await openGame(again, address(base, {script: 'load-scene CoinPusher\nwait-frames 3\ndump-state /tmp/back.json\nwait-seconds 3600'}), lines);
    const back = JSON.parse(await readFile(again, '/tmp/back.json'));
    assert.equal(back.coins, coins, 'the reloaded machine is not the stored one:\n' + lines.join('\n'));
    await ctx.close();
  });

  await check('extra layouts from the address may not name paths outside their folder', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    for (const name of ['../data/prefs.db', '/etc/x.json', 'Levels/../../x.json']) {
      await page.goto(address(base, {assets: JSON.stringify({[name]: '{}'})}));
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('bad path'), WAIT);
      assert.equal(await page.evaluate(() => window.Module && Module.calledRun), undefined, name + ': the game started');
    }
    await ctx.close();
  });

  await check('the bot plays a level through the page', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    const lines = [];
    await openGame(page, address(base, {autoplay: '1', levels: '1'}), lines);
    assert.equal(await exitCode(page), 0, lines.join('\n'));
    assert.ok(lines.some((l) => /^level 1 \(layout 0\): won after \d+ shots/.test(l)), 'no won attempt:\n' + lines.join('\n'));
    await ctx.close();
  });
} finally {
  await session.close();
}

const failed = results.filter(([, ok]) => !ok).length;
console.log(`browser test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
