// Renders the play, win and fail screens of tools/screenshots.sh in the browser build (headless
// Chromium, SwiftShader) into docs/web-*.png, to set beside the desktop ones, and the page as a
// phone shows it (390x844 at a pixel ratio of 3, the 3D view scaled to the frame rate, the UI
// at full resolution) into docs/web-phone.png.
//   node tools/web_screenshots.mjs [BUILD_DIR]      (after bash tools/web.sh)
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const {address, exitCode, openGame, readFile, start} = await import(path.join(root, 'web/driver.mjs'));

// The same layouts as tools/screenshots.sh: level 5 with nothing to knock off, and layout 1
// with a wall across the line of fire.
const fail = JSON.parse(fs.readFileSync(path.join(root, 'assets/Levels/Level_1.json'), 'utf8'));
fail.name = 'Level_120';
fail.children.splice(1, 0, {name: 'Wall', tag: 'Obstacle', position: [0, 0.8, 3.2], components: [
  {type: 'BoxCollider', size: [1.6, 1.4, 0.35]},
  {type: 'MeshRenderer', mesh: 'rounded_box', size: [1.6, 1.4, 0.35], color: '#ff5a4f', gloss: 0.5}]});
const assets = JSON.stringify({
  'Levels/Level_4.json': JSON.stringify({name: 'Level_4', children: []}),
  'Levels/Level_120.json': JSON.stringify(fail),
});
const screens = {
  play: 'wait-frames 5\npress TapToStart\nwait-seconds 1.2\ntap 270 600\nwait-seconds 0.45\nscreenshot /tmp/shot.png',
  win: 'set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 5\nscreenshot /tmp/shot.png',
  fail: 'set-pref CurLevel int 121\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 0.6\ntap 270 600\nwait-seconds 2\nscreenshot /tmp/shot.png',
};

const session = await start(process.argv[2]);
try {
  for (const [name, script] of Object.entries(screens)) {
    const ctx = await session.browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    const lines = [];
    await openGame(page, address(session.base, {assets, script}), lines);
    const code = await exitCode(page);
    if (code !== 0) throw new Error(`${name}: the script ended with ${code}\n${lines.join('\n')}`);
    const out = path.join(root, 'docs', `web-${name}.png`);
    fs.writeFileSync(out, await readFile(page, '/tmp/shot.png', 'binary'));
    console.log('wrote', path.relative(root, out));
    await ctx.close();
  }
  // What the page shows, as composited: the game's own screenshot would draw the 3D view in full.
  const ctx = await session.browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const play = 'wait-frames 5\npress TapToStart\nwait-seconds 4\ntap 270 600\nwait-seconds 0.45\nscreenshot /tmp/shot.png\nwait-seconds 600';
  await openGame(page, address(session.base, {assets, script: play}), []);
  await readFile(page, '/tmp/shot.png', 'binary');
  const out = path.join(root, 'docs', 'web-phone.png');
  fs.writeFileSync(out, await page.screenshot({type: 'png'}));
  console.log('wrote', path.relative(root, out));
  await ctx.close();
} finally {
  await session.close();
}
