// The browser build in headless Chromium (SwiftShader's WebGL2), driven through puppeteer-core
// with a phone's policies (sound only after a tap the browser counts as the user's, touch, a
// pixel ratio of 3): the first screen, touch to start and fire, sound after the first tap, a
// win that survives a reload, closes and reloads at random moments, damaged saves kept aside,
// no IndexedDB, two tabs, refused options, an offline start, a new build offered and let in,
// the coin pusher's save, the bot.
//   node tests/web/browser_test.mjs [BUILD_DIR]      (default build-web; exit 0 when all pass)
// GF_WEB_SHOTS=DIR also keeps the screenshots there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {WAIT, address, exitCode, openGame, readFile, start, assetsFragment} = await import(path.join(here, '../../web/driver.mjs'));
const {serve} = await import(path.join(here, '../../web/serve.mjs'));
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

// The mean colour of a screenshot's rectangles (CSS pixels of the page), decoded in the page.
async function meanColours(page, png, rects) {
  return page.evaluate(async (b64, rects) => {
    const bmp = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], {type: 'image/png'}));
    const g = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
    g.drawImage(bmp, 0, 0);
    const sx = bmp.width / innerWidth, sy = bmp.height / innerHeight;
    const out = {};
    for (const [name, [x0, y0, x1, y1]] of Object.entries(rects)) {
      const d = g.getImageData(Math.round(x0 * sx), Math.round(y0 * sy), Math.round((x1 - x0) * sx), Math.round((y1 - y0) * sy)).data;
      const m = [0, 0, 0];
      for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; k++) m[k] += d[i + k];
      out[name] = m.map((v) => Math.round(v / (d.length / 4)));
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

const session = await start(build, ['--autoplay-policy=document-user-activation-required']);
const {base, browser} = session;
const phone = {width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const phone3 = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Resolves when the page logs a line matching RE (the page is never evaluated meanwhile).
function logged(page, re, ms = 90000) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('no console line ' + re)), ms);
    page.on('console', (m) => { if (re.test(m.text())) { clearTimeout(t); resolve(m.text()); } });
  });
}
const onScreen = (page) => page.evaluate(() => document.body.innerText);
// The store's values as the running game holds them.
const prefsOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._gf_web_prefs())));

try {
  await check('phone at ratio 3: first screen sharp, one tap starts the game and the sound, the next fires', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport(phone3);
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    // Nothing is evaluated until the sound runs: an evaluation counts as the user's gesture.
    const first = logged(page, /^glassfall: first frame/);
    await page.goto(address(base, {verbose: '1'}));
    await first;
    assert.ok(lines.some((l) => l.includes('(drawable 1170x2532)')), 'the canvas is not drawn at the device ratio:\n' + lines.join('\n'));
    assert.ok(!lines.some((l) => l.includes('sound is running')), 'sound ran before any tap: the phone policy is not in force');
    await sleep(500);
    const beforePng = await screenshot(page, 'web-start.png');
    const sound = logged(page, /^glassfall: sound is running/, 20000);
    await page.touchscreen.tap(195, 794 * 0.7222);
    await sound;
    await sleep(400);
    // The game fills 390x844, 0.7222 of a pixel a UI unit: the UI is 540x1169 units, the 3D
    // view keeps the reference's width (so a point 280 units down the reference shows 384 down).
    const at = ([x0, y0, x1, y1]) => [x0 * 0.7222, y0 * 0.7222, x1 * 0.7222, y1 * 0.7222];
    // The sky below the level's progress bar (which ends at 129) and the restart control (136).
    const rects = {top: at([20, 138, 520, 178]), label: at([170, 50, 370, 100]), platform: at([150, 384, 390, 484]),
                   // "TAP TO START" at both ends, clear of the smoke the first shot leaves over the cannon.
                   tapLeft: at([80, 767, 170, 822]), tapRight: at([370, 767, 460, 822])};
    const before = await classify(page, beforePng, rects);
    assert.ok(before.top.sky > 0.9, 'no sky at the top: ' + JSON.stringify(before.top));
    assert.ok(before.platform.deep > 0.2, 'no platform: ' + JSON.stringify(before.platform));
    assert.ok(before.label.white > 0.04 && before.label.sky > 0.3, 'no level label: ' + JSON.stringify(before.label));
    for (const side of ['tapLeft', 'tapRight'])
      assert.ok(before[side].white > 0.04, 'no "tap to start": ' + JSON.stringify(before[side]));
    const shotsBefore = lines.filter((l) => l.includes('haptic: light')).length;
    await page.touchscreen.tap(195, 600 * 0.7222);
    // A shot gives a light pulse; the debug log shows it.
    const deadline = Date.now() + 20000;
    while (lines.filter((l) => l.includes('haptic: light')).length === shotsBefore) {
      assert.ok(Date.now() < deadline, 'the second tap fired nothing:\n' + lines.join('\n'));
      await sleep(100);
    }
    // The white ball just fired crosses where the text was: look once it has flown on.
    await sleep(1500);
    const after = await classify(page, await screenshot(page, 'web-play.png'), rects);
    for (const side of ['tapLeft', 'tapRight'])
      assert.ok(after[side].white < 0.02, '"tap to start" still shows: ' + JSON.stringify(after[side]));
    assert.ok(after.label.white > 0.04, 'the label went away: ' + JSON.stringify(after.label));
    // The software rasterizer cannot hold 60 at 1170x2532: the 3D view comes down.
    assert.ok(lines.some((l) => /render: the 3D view at 0\.\d+ of the drawable/.test(l)), 'the 3D view never scaled down');
    assert.ok(!lines.some((l) => /OpenGL error|error:/.test(l)), 'errors in the log:\n' + lines.join('\n'));
    await ctx.close();
  });

  // Pages of their own contexts, side by side: each case waits on its page far more than it works.
  await Promise.all([
    check('at ratio 3 the page shows the UI and its dimming over the small 3D view as the game draws the frame in full', async () => {
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      await page.setViewport(phone3);
      const lines = [];
      // Level 5 with nothing to knock off: won at once, the win screen dims the HUD under it.
      const assets = JSON.stringify({'Levels/Level_4.json': JSON.stringify({name: 'Level_4', children: []})});
      const script = 'set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 5\nscreenshot /tmp/full.png\nwait-seconds 600';
      await openGame(page, address(base, {assets, script}), lines);
      const full = await readFile(page, '/tmp/full.png', 'binary');
      // The frames after the game's own screenshot go to the small canvas and the UI's own again.
      await page.waitForFunction(() => Module.canvas.width < 1170 && (document.getElementById('gf-ui') || {}).width === 1170, WAIT);
      await sleep(300);
      const shown = await screenshot(page, 'web-dimmed.png');
      // The "Level 5" label under the dimming, and the dimmed sky: still parts of the screen.
      const rects = {label: [132, 40, 258, 70], sky: [10, 100, 100, 150]};
      const [a, b] = [await meanColours(page, full, rects), await meanColours(page, shown, rects)];
      for (const name of Object.keys(rects))
        assert.ok(a[name].every((c, i) => Math.abs(c - b[name][i]) <= 4), `${name}: the page shows ${b[name]}, the full frame ${a[name]}`);
      await ctx.close();
    }),

    check('20 closes and 20 reloads at random moments around wins and "No, thanks" each lose at most half a second', async () => {
      // Every level an empty layout (won a second after it starts), given in the fragment.
      const layouts = {};
      for (let i = 0; i < 50; i++) layouts[`Levels/Level_${i}.json`] = EMPTY_LAYOUT.replace('Level_0', `Level_${i}`);
      const script = ['wait-seconds 2.5', 'press NoThanks', 'wait-seconds 3600'].join('\n');
      const url = address(base, {script}) + '#' + assetsFragment(layouts);
      const worker = async (w, kinds) => {
        const ctx = await browser.createBrowserContext();
        const open = async () => {
          const page = await ctx.newPage();
          await page.setViewport({...phone, deviceScaleFactor: 1});
          // The game's own values every 40 ms: what a close at any moment should keep.
          await page.evaluateOnNewDocument(() => {
            window.gfSeen = [];
            setInterval(() => {
              if (!window.Module || !Module.calledRun || !Module._gf_web_prefs) return;
              const p = JSON.parse(Module.UTF8ToString(Module._gf_web_prefs()));
              gfSeen.push([performance.now(), p.CurLevel ?? 1, p.Gems ?? 0]);
              if (gfSeen.length > 200) gfSeen.shift();
            }, 40);
          });
          return page;
        };
        let page = await open();
        await page.goto(url);
        let truth = null, i = 0;
        for (const kind of kinds) {
          await page.waitForFunction(() => window.Module && Module.gfFirstFrame !== undefined, WAIT);
          const stored = await prefsOf(page);
          if (truth) {
            const state = [stored.CurLevel ?? 1, stored.Gems ?? 0];
            // Any state the game held in the last half second (and the one it held at its start).
            const since = truth.now - 540;
            // A win is stored the frame it is decided, so the page may also have gone on to a
            // state after the last sample (between it and the close): as far as that, or further.
            const last = truth.seen[truth.seen.length - 1];
            const further = last && (state[0] > last[1] || (state[0] === last[1] && state[1] >= last[2]));
            const ok = further || truth.seen.filter(([t], k) => t >= since || truth.seen[k + 1]?.[0] >= since || k === truth.seen.length - 1)
              .some(([, l, g]) => l === state[0] && g === state[1]);
            assert.ok(ok, `worker ${w}, ${kind} ${i} at ${truth.at} ms: stored ${JSON.stringify(state)}, the game held ` +
              JSON.stringify(truth.seen.filter(([t]) => t >= since - 600).map(([t, l, g]) => [Math.round(truth.now - t), l, g])));
          }
          if (kind === 'end') break;
          // Around the win (about a second in) or around "No, thanks" (2.5 s in).
          const at = Math.random() < 0.5 ? 600 + Math.random() * 1400 : 2300 + Math.random() * 900;
          await sleep(at);
          truth = {...await page.evaluate(() => ({now: performance.now(), seen: gfSeen.slice()})), at: Math.round(at)};
          if (kind === 'close') {
            await page.close();
            page = await open();
            await page.goto(url);
          } else {
            await page.reload();
          }
          i++;
        }
        await ctx.close();
      };
      const kinds = Array.from({length: 10}, (_, k) => (k % 2 ? 'reload' : 'close'));
      await Promise.all([0, 1, 2, 3].map((w) => worker(w, [...kinds, 'end'])));
    }),

    check('a damaged save is kept aside (the newest three), the notice shows and play starts afresh', async () => {
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      await page.setViewport({...phone, deviceScaleFactor: 1});
      const lines = [];
      const SAVE = ['set-pref CurLevel int 7', 'set-pref Gems int 1234', 'wait-frames 2', 'quit'].join('\n');
      const LOOK = ['wait-frames 5', 'dump-prefs /tmp/p.json', 'wait-seconds 3600'].join('\n');
      const damage = async (kind) => page.evaluate(async (kind) => {
        const db = await new Promise((res, rej) => { const r = indexedDB.open('/data-scripted'); r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
        const store = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
        const key = kind === 'bad mode' ? '/data-scripted/prefs.db-wal' : '/data-scripted/prefs.db';
        const rec = await new Promise((res) => { const g = store.get(key); g.onsuccess = () => res(g.result); });
        const put = kind === 'bad mode' ? {...(rec || {timestamp: new Date(), contents: new Uint8Array(8)}), mode: 0o20644}
          : kind === 'a string' ? 'level 7, 1234 gems'
          : {...rec, contents: new TextEncoder().encode('this is not a database, not at all: '.repeat(200))};
        const puts = [[key, put]];
        // Garbage in the store file and its log alike: the log alone would still hold every page.
        if (kind === 'garbage bytes') puts.push([key + '-wal', {...put, timestamp: new Date()}]);
        for (const [k, v] of puts)
          await new Promise((res, rej) => { const p = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA').put(v, k); p.onsuccess = res; p.onerror = () => rej(p.error); });
        db.close();
        localStorage.removeItem('glassfall:journal:/data-scripted');
      }, kind);
      const asideCopies = () => page.evaluate(() => new Promise((res) => {
        const r = indexedDB.open('/data-scripted (kept aside)');
        r.onsuccess = () => {
          const db = r.result;
          if (!db.objectStoreNames.contains('copies')) { db.close(); res([]); return; }
          const g = db.transaction(['copies']).objectStore('copies').getAll();
          g.onsuccess = () => { db.close(); res(g.result.map((c) => ({why: c.why, keys: c.records.map(([k]) => k)}))); };
        };
      }));
      for (const kind of ['bad mode', 'a string', 'bad mode', 'a string', 'garbage bytes']) {
        await openGame(page, address(base, {script: SAVE}), lines);
        assert.equal(await exitCode(page), 0, lines.join('\n'));
        await page.waitForFunction(() => !Module.gfSyncBusy(), WAIT);
        await page.goto(base + 'sw.js');  // the same origin, without the game
        await damage(kind);
        await openGame(page, address(base, {script: LOOK}), lines);
        const prefs = JSON.parse(await readFile(page, '/tmp/p.json'));
        assert.equal(prefs.CurLevel, undefined, kind + ': the damaged save was played: ' + JSON.stringify(prefs));
        const text = await onScreen(page);
        assert.match(text, kind === 'garbage bytes' ? /could not be read\. A copy is kept aside \(prefs\.db\.broken-/ : /Your saved game was damaged .* A copy is kept aside/, kind + ': ' + text + '\n' + lines.slice(-30).join('\n'));
      }
      const copies = await asideCopies();
      assert.equal(copies.length, 3, 'not the newest three copies: ' + JSON.stringify(copies));
      assert.ok(copies.every((c) => c.keys.includes('/data-scripted/prefs.db')), JSON.stringify(copies));
      const files = await page.evaluate(() => Module.FS.readdir('/data-scripted'));
      assert.ok(files.some((f) => f.startsWith('prefs.db.broken-')), files.join(' '));
      // A damaged journal is kept aside too; the save IndexedDB holds then plays. (Damaged from
      // another page: the game's own page writes its journal when it goes.)
      await openGame(page, address(base, {script: SAVE}), lines);
      await exitCode(page);
      await page.waitForFunction(() => !Module.gfSyncBusy(), WAIT);
      await page.goto(base + 'sw.js');
      await page.evaluate(() => localStorage.setItem('glassfall:journal:/data-scripted', '{"v":1,"prefs":'));
      await openGame(page, address(base, {script: LOOK}), lines);
      assert.equal(JSON.parse(await readFile(page, '/tmp/p.json')).CurLevel, 7);
      assert.match(await onScreen(page), /could not be read\. A copy is kept aside\./);
      assert.equal(await page.evaluate(() => localStorage.getItem('glassfall:journal:/data-scripted (kept aside 0)')), '{"v":1,"prefs":');
      await ctx.close();
    }),

    check('without IndexedDB (none, a getter that throws, open failing) a notice says progress is not kept and the game plays', async () => {
      const ways = {
        none: () => Object.defineProperty(window, 'indexedDB', {value: undefined}),
        throws: () => Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }}),
        'open fails': () => {
          IDBFactory.prototype.open = function () {
            const r = {};
            setTimeout(() => { r.error = new DOMException('refused', 'UnknownError'); r.onerror && r.onerror(); });
            return r;
          };
        },
      };
      await Promise.all(Object.entries(ways).map(async ([name, way]) => {
        const ctx = await browser.createBrowserContext();
        const page = await ctx.newPage();
        await page.setViewport({...phone, deviceScaleFactor: 1});
        await page.evaluateOnNewDocument(way);
        const lines = [];
        await openGame(page, address(base, {script: 'set-pref Probe int 3\nwait-seconds 1'}), lines);
        assert.equal(await exitCode(page), 0, name + ':\n' + lines.join('\n'));
        assert.match(await onScreen(page), /progress will not be kept/i, name);
        await ctx.close();
      }));
    }),

    check('two tabs: the second says the game is open elsewhere, takes over on a tap and finds what the first had', async () => {
      const ctx = await browser.createBrowserContext();
      // A page in the background draws no frames: the second opens once the first plays.
      const a = await ctx.newPage();
      const lines = [];
      await openGame(a, address(base, {script: 'set-pref Sound int 0\nwait-seconds 3600'}), lines);
      const b = await ctx.newPage();
      await b.goto(address(base, {script: 'dump-prefs /tmp/p.json\nwait-seconds 3600'}));
      await b.waitForFunction(() => document.body.innerText.includes('Glassfall is open in another tab.'), WAIT);
      await sleep(300);
      assert.equal(await b.evaluate(() => Module.calledRun), undefined, 'the second tab started the game');
      await b.click('.notice button');
      await b.waitForFunction(() => Module.gfFirstFrame !== undefined, WAIT);
      assert.equal(JSON.parse(await readFile(b, '/tmp/p.json')).Sound, 0);
      await a.waitForFunction(() => document.body.innerText.includes('Glassfall is open in another tab.'), WAIT);
      const saves = await a.evaluate(() => Module.gfSyncRequests);
      await sleep(600);
      assert.equal(await a.evaluate(() => Module.gfSyncRequests), saves, 'the first tab still saves');
      await ctx.close();
    }),

    check('bad page options and assets: the message on screen and the command line\'s exit code', async () => {
      const broken = JSON.stringify({'Levels/Level_0.json': '{"name": "Level_0", "children": [{"name": 3'});
      const cases = [
        [{seed: 'abc'}, /--seed needs a whole number/, 2],
        [{seconds: '-5'}, /--seconds needs a finite number/, 2],
        [{levels: 'abc'}, /--levels/, 2],
        [{lang: 'xx'}, /--lang needs one of en, de/, 2],
        [{script: 'fly-to-moon 3'}, /fly-to-moon/, 2],
        [{assets: broken}, /Level_0/, 1],
        [{colour: 'red'}, /unknown option \?colour/, 2],
        ['?seed=1&seed=2', /option \?seed is given twice/, 2],
        [{autoplay: 'yes'}, /\?autoplay needs 0 or 1/, 2],
        ['#assets=%%%', /#assets is not deflated base64url/, 2],
        [{posted: 'xyz'}, /\?posted needs the id the server gave/, 2],
        [{posted: '0123456789abcdef'}, /\?posted: the server holds no such layouts/, 2],
        // With a query: a change of the fragment alone would not load the page again.
        ['?seed=1#level=GF1.ePnHi4LhQyuX', /--level: level code: truncated/, 2],
      ];
      // One page after another: pages of one context share the save, and a page whose run has
      // just ended may still hold it while the next one opens ("open elsewhere").
      const run = async (list) => {
        const own = await browser.createBrowserContext();
        const page = await own.newPage();
        for (const [query, message, code] of list) {
          const url = typeof query === 'string' ? base + query : address(base, query);
          await page.goto(url);
          await page.waitForFunction(() => window.Module && Module.gfExitCode !== undefined, WAIT);
          const text = await onScreen(page);
          assert.match(text, message, url);
          assert.equal(await page.evaluate(() => Module.gfExitCode), code, url + ': ' + text);
        }
        await own.close();
      };
      await run(cases);
      // ?autoplay=0 is the player's own game, without the bot.
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      const lines = [];
      await openGame(page, address(base, {autoplay: '0', verbose: '1'}), lines);
      assert.ok(lines.some((l) => l.includes('opening prefs store /data/prefs.db')), lines.join('\n'));
      await ctx.close();
    }),

    check('layouts too big for an address, posted to the local server', async () => {
      const post = (body, type = 'application/json') =>
        fetch(base + 'layouts', {method: 'POST', headers: {'Content-Type': type}, body});
      // Refused as the page refuses them: the type, the path rule, the size.
      const refusals = [
        [post('{}', 'text/plain'), 415],
        [post(JSON.stringify({'../prefs.db': 'x'})), 400, /a bad path/],
        [post(JSON.stringify({'Levels/Level_0.json': 5})), 400, /is not a text/],
        [post('{"a": '), 400, /not JSON/],
        [post(Buffer.alloc((16 << 20) + 1, 32)), 413],
      ];
      for (const [answer, status, why] of refusals) {
        const r = await answer;
        assert.equal(r.status, status, await r.clone().text());
        if (why) assert.match(await r.text(), why);
      }
      const layouts = {'Levels/Level_0.json': EMPTY_LAYOUT};
      for (let i = 1; i < 60; i++) layouts[`Levels/Level_${i}.json`] = EMPTY_LAYOUT.replace('Level_0', `Level_${i}`) + ' '.repeat(1000);
      const r = await post(JSON.stringify(layouts));
      assert.equal(r.status, 201);
      const {id} = await r.json();
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      const lines = [];
      const win = ['wait-seconds 6', 'press NoThanks', 'wait-frames 2', 'expect-text CurLevelText Level 2'];
      await openGame(page, address(base, {posted: id, script: win.join('\n')}), lines);
      assert.equal(await exitCode(page), 0, 'the posted layout did not play:\n' + lines.join('\n'));
      await ctx.close();
    }),

    check('after one visit the game starts offline, from the service worker\'s copy', async () => {
      const own = await serve(build, 0);
      const url = `http://127.0.0.1:${own.address().port}/`;
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      const lines = [];
      await openGame(page, url, lines);
      await page.waitForFunction(async () => {
        const reg = await navigator.serviceWorker.ready;
        return reg.active && (await caches.keys()).some((k) => k.startsWith('glassfall-'));
      }, WAIT);
      await page.close();
      own.closeAllConnections();
      await new Promise((r) => own.close(r));
      const again = await ctx.newPage();
      await openGame(again, url + '?verbose=1', lines);
      await ctx.close();
    }),

    check('a new build is offered as "New version, tap to reload." and the tap loads it', async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gf-update-'));
      fs.cpSync(path.join(build, 'site'), path.join(dir, 'site'), {recursive: true});
      const own = await serve(dir, 0);
      const ctx = await browser.createBrowserContext();
      try {
        const url = `http://127.0.0.1:${own.address().port}/`;
        const page = await ctx.newPage();
        const lines = [];
        await openGame(page, url, lines);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, WAIT);
        // The next build: its page carries a mark, its worker another cache (their stale
        // compressed forms go).
        const site = path.join(dir, 'site');
        for (const f of ['index.html', 'sw.js']) for (const z of ['.br', '.gz']) fs.rmSync(path.join(site, f + z), {force: true});
        const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
        fs.writeFileSync(path.join(site, 'index.html'), html.replace('<head>', '<head>\n<meta name="gf-build" content="next">'));
        const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
        assert.match(sw, /glassfall-[0-9a-f]+/);
        fs.writeFileSync(path.join(site, 'sw.js'), sw.replace(/glassfall-[0-9a-f]+/, 'glassfall-next'));
        const nextBuild = () => page.evaluate(() => document.querySelector('meta[name=gf-build]') !== null);

        // The page still comes from the old copy; the new worker installs and waits.
        await page.reload();
        await page.waitForFunction(() => Module.gfNotices.includes('New version, tap to reload.'), WAIT);
        assert.equal(await nextBuild(), false, 'the new build was served before it was let in');
        assert.match(await onScreen(page), /New version, tap to reload\./);
        const button = await page.waitForSelector('.notice button');
        await Promise.all([page.waitForNavigation(), button.tap()]);
        await page.waitForFunction(() => window.Module && Module.gfFirstFrame !== undefined, WAIT);
        assert.equal(await nextBuild(), true, 'the tap did not load the new build');
        assert.deepEqual(await page.evaluate(() => caches.keys()), ['glassfall-next']);
        assert.ok(!(await page.evaluate(() => Module.gfNotices)).includes('New version, tap to reload.'));
      } finally {
        await ctx.close();
        own.closeAllConnections();
        await new Promise((r) => own.close(r));
        fs.rmSync(dir, {recursive: true, force: true});
      }
    }),
  ]);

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

  await check('closing the tab 0.1 s after a win keeps the win and its gems', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    // The win's success vibration is its first frame.
    const won = logged(page, /haptic: light/);
    await page.goto(address(base, {verbose: '1', assets: JSON.stringify({'Levels/Level_0.json': EMPTY_LAYOUT}), script: 'wait-seconds 3600'}));
    await won;
    await sleep(100);
    await page.close();
    const again = await ctx.newPage();
    const lines = [];
    await openGame(again, address(base, {script: 'dump-prefs /tmp/p.json\nwait-seconds 3600'}), lines);
    const prefs = JSON.parse(await readFile(again, '/tmp/p.json'));
    assert.equal(prefs.CurLevel, 2, 'the win was lost: ' + JSON.stringify(prefs));
    assert.equal(prefs.Gems, 300, 'its gems were lost: ' + JSON.stringify(prefs));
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
    assert.ok(coins >= dropped.coins - 1 && coins > 25, `IndexedDB holds ${coins} coins, the machine had ${dropped.coins}`);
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

  await check('the language follows navigator.languages, and ?lang overrides it for one page', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, 'languages', {configurable: true, get: () => ['ja-JP', 'ru-RU', 'de']});
    });
    const lines = [];
    const look = 'wait-frames 2\nexpect-text TapToStartText TAP TO START\ndump-state /tmp/lang.json\nquit';
    await openGame(page, address(base, {script: look}), lines);
    assert.equal(await exitCode(page), 0, lines.join('\n'));
    assert.equal(JSON.parse(await readFile(page, '/tmp/lang.json')).language, 'ru');
    await page.close();
    const other = await ctx.newPage();
    await openGame(other, address(base, {script: look, lang: 'pt-BR'}), lines);
    assert.equal(await exitCode(other), 0, lines.join('\n'));
    assert.equal(JSON.parse(await readFile(other, '/tmp/lang.json')).language, 'pt-BR');
    await ctx.close();
  });

  await check('a #level= link on a phone: played by touch, "EDIT A COPY" opens it in the editor, SHARE copies the same code', async () => {
    // A platform with a ring of six glass cylinders, made in the editor (SHARE): one shot does not win it.
    const code = 'GF1.ePnHi4Lh7ZhBCoAgEAC_Et1bLJDsEb0ij30gor-nkiaYGCqp4cFjNkjGzuxlJU5QkRM-y5x0pMtQM2d-mRPJxlkDp1fgxJgQGThr3fSqm-oIu5LPMG3bRCps1qzplzX_8RUmbpqOv6EjxIlX8xj3KP12e2HPYLamS5uDHQakxWgaHmYLIGZf4NMvxLEZENbA982JsrdRMruJhalR-mIalqM4SUaUpvG8w7xv2bw1K7eU9jgB7nf1cw';
    const ctx = await browser.createBrowserContext();
    await ctx.overridePermissions(new URL(base).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await ctx.newPage();
    await page.setViewport({...phone, deviceScaleFactor: 1});
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const first = logged(page, /^glassfall: first frame/);
    await page.goto(address(base, {verbose: '1'}) + '#level=' + code);
    await first;
    await sleep(500);
    // A tap starts the level, the next fires (a light pulse in the debug log).
    await page.touchscreen.tap(270, 600);
    await sleep(300);
    await page.touchscreen.tap(270, 600);
    const deadline = Date.now() + 20000;
    while (!lines.some((l) => l.includes('haptic: light'))) {
      assert.ok(Date.now() < deadline, 'the tap fired nothing:\n' + lines.join('\n'));
      await sleep(100);
    }
    // The edit control sits at the right end of the bottom bar (UI 440, 900 at 540x960).
    const opened = logged(page, /editor: a copy of the level that was playing, 7 pieces/, 20000);
    await sleep(300);
    await page.touchscreen.tap(440, 900);
    await opened;
    await sleep(500);
    await screenshot(page, 'web-editor-copy.png');
    // SHARE by touch gives the same code, on the page's clipboard.
    const shared = logged(page, /editor: share code GF1\./, 20000);
    await page.touchscreen.tap(478, 132);
    const line = await shared;
    assert.equal(line.slice(line.indexOf('GF1.')), code);
    const copied = await page.evaluate(() => navigator.clipboard.readText().catch((e) => 'no clipboard: ' + e));
    assert.equal(copied, code);
    assert.ok(!lines.some((l) => /error:/.test(l)), 'errors in the log:\n' + lines.join('\n'));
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
