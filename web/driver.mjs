// Drives the browser build in headless Chromium (SwiftShader's WebGL2) through puppeteer-core,
// for the browser test, the browser screenshots and the frame measurements.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {serve} from './serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const WAIT = {timeout: 90000, polling: 100};

// Serves BUILD and opens a browser; returns {base, browser, close()}.
export async function start(build = path.join(root, 'build-web'), extraArgs = []) {
  build = path.resolve(build);
  if (!fs.existsSync(path.join(build, 'index.html'))) throw new Error(`${build} holds no web build (bash tools/web.sh)`);
  const puppeteer = createRequire(path.join(build, 'npm', 'package.json'))('puppeteer-core');
  const server = await serve(build, 0);
  const browser = await puppeteer.launch({
    executablePath: process.env.GF_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--mute-audio', ...extraArgs],
  });
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

export function address(base, query = {}) {
  const q = new URLSearchParams(query).toString();
  return base + (q ? '?' + q : '');
}

// Opens the game at URL; the page's console lines are appended to LINES.
export async function openGame(page, url, lines) {
  page.removeAllListeners('console');
  page.on('console', (m) => lines.push(m.text()));
  page.removeAllListeners('pageerror');
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.gfFirstFrame !== undefined, WAIT);
}

// A file the game wrote into its in-memory file system (dump-prefs, screenshot, ...).
export async function readFile(page, file, encoding = 'utf8') {
  await page.waitForFunction((f) => Module.FS.analyzePath(f).exists, WAIT, file);
  const data = await page.evaluate((f, enc) => {
    const d = Module.FS.readFile(f, enc === 'utf8' ? {encoding: 'utf8'} : undefined);
    return enc === 'utf8' ? d : btoa(Array.from(d, (c) => String.fromCharCode(c)).join(''));
  }, file, encoding);
  return encoding === 'utf8' ? data : Buffer.from(data, 'base64');
}

// Waits until the page's run has ended (the script's end or quit); returns its exit code.
export async function exitCode(page) {
  await page.waitForFunction(() => Module.gfExitCode !== undefined, WAIT);
  return page.evaluate(() => Module.gfExitCode);
}

// The address fragment that gives the page extra layouts too big for its query:
// base + '#' + assetsFragment({'Levels/Level_0.json': '...'}).
export function assetsFragment(files) {
  return 'assets=' + zlib.deflateRawSync(Buffer.from(JSON.stringify(files)), {level: 9}).toString('base64url');
}
