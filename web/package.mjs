// Makes the served page from a browser build: BUILD/site/ with the script, wasm and packed
// assets under names that carry a hash of their bytes (served as immutable), each beside its
// brotli and gzip forms, a web app manifest with its icons, and the service worker that keeps
// the build for starting offline.
//   node web/package.mjs BUILD        (BUILD holds index.html, index.js, index.wasm, index.data)
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const build = path.resolve(process.argv[2] || 'build-web');
const site = path.join(build, 'site');
const COMPRESSED = /\.(html|js|wasm|data|json|webmanifest)$/;

function hashOf(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 10);
}

// Writes NAME (and its .br and .gz beside it when it compresses); a hashed name already there
// is the same bytes and is left alone.
function put(name, bytes, hashed = false) {
  const file = path.join(site, name);
  if (hashed && fs.existsSync(file) && fs.existsSync(file + '.br') && fs.existsSync(file + '.gz')) return;
  fs.writeFileSync(file + '.tmp', bytes);
  fs.renameSync(file + '.tmp', file);
  if (!COMPRESSED.test(name)) return;
  // The packed assets are large: brotli's top quality would take most of a minute for 3 % less.
  const quality = bytes.length > 2e6 ? 9 : 11;
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(bytes, {
    params: {[zlib.constants.BROTLI_PARAM_QUALITY]: quality, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length},
  }));
  fs.writeFileSync(file + '.gz', zlib.gzipSync(bytes, {level: 9}));
}

// ---- icons: the game's sky, its deep blue platform and a glass ball, drawn here ----
const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function png(size, pixel) {
  const raw = Buffer.alloc((size * 4 + 1) * size);
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size; x++) raw.set(pixel((x + 0.5) / size, (y + 0.5) / size), y * (size * 4 + 1) + 1 + x * 4);
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(size, 0);
  head.writeUInt32BE(size, 4);
  head.set([8, 6, 0, 0, 0], 8);  // 8-bit RGBA
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}
function iconPixel(u, v) {
  const mix = (a, b, t) => a.map((x, i) => Math.round(x + (b[i] - x) * t));
  let c = mix([150, 210, 255], [70, 150, 240], v);                            // the sky
  if (v > 0.68 && v < 0.8 && Math.abs(u - 0.5) < 0.36) c = [30, 60, 170];     // the platform
  const dx = u - 0.5, dy = v - 0.45, r = Math.hypot(dx, dy);
  if (r < 0.2) {                                                             // the glass ball
    const shine = Math.max(0, 1 - Math.hypot(dx + 0.07, dy + 0.07) / 0.09);
    c = mix(mix(c, [255, 255, 255], 0.35 + 0.4 * (r / 0.2) ** 3), [255, 255, 255], shine);
  }
  return [...c, 255];
}

fs.mkdirSync(site, {recursive: true});
const names = {};
for (const ext of ['js', 'wasm', 'data']) {
  const bytes = fs.readFileSync(path.join(build, `index.${ext}`));
  names[`index.${ext}`] = `index.${hashOf(bytes)}.${ext}`;
  put(names[`index.${ext}`], bytes, true);
}
for (const size of [192, 512]) {
  const bytes = png(size, iconPixel);
  names[`icon-${size}.png`] = `icon-${size}.${hashOf(bytes)}.png`;
  put(names[`icon-${size}.png`], bytes, true);
}
const manifest = {
  name: 'Glassfall', short_name: 'Glassfall', start_url: './', scope: './', display: 'standalone',
  orientation: 'portrait', background_color: '#000000', theme_color: '#000000',
  icons: [192, 512].map((s) => ({src: names[`icon-${s}.png`], sizes: `${s}x${s}`, type: 'image/png', purpose: 'any'})),
};
put('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 1) + '\n'));

// The page: the script under its hashed name, told where the wasm and the assets are.
let html = fs.readFileSync(path.join(build, 'index.html'), 'utf8');
const script = /<script[^>]*src="index\.js"[^>]*><\/script>/;
if (!script.test(html)) throw new Error(`package: ${build}/index.html loads no index.js`);
const files = {'index.wasm': names['index.wasm'], 'index.data': names['index.data']};
html = html.replace(script, `<script>var Module = {gfFiles: ${JSON.stringify(files)}, locateFile: function (p) { return Module.gfFiles[p] || p; }};</script>\n` +
  `<script async src="${names['index.js']}"></script>`);
html = html.replace('<link rel="icon" href="data:,">',
  `<link rel="icon" href="${names['icon-192.png']}">\n<link rel="apple-touch-icon" href="${names['icon-192.png']}">\n<link rel="manifest" href="manifest.webmanifest">`);
put('index.html', Buffer.from(html));

// The service worker: a cache per build, everything of it fetched on install, served from the
// cache first (the page for any query); the next build's worker waits until the page lets it in.
const keep = ['./', 'manifest.webmanifest', ...Object.values(names)];
const version = hashOf(Buffer.from(keep.join('\n') + html));
put('sw.js', Buffer.from(`// Glassfall's offline copy, build ${version}.
const CACHE = 'glassfall-${version}';
const FILES = ${JSON.stringify(keep)};
self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)));
});
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith('glassfall-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});
self.addEventListener('message', (e) => { if (e.data === 'activate') self.skipWaiting(); });
self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== location.origin) return;
  // The page for any of its addresses (options in the query); every other file by its name.
  const page = req.mode === 'navigate' && (url.pathname === new URL('./', location).pathname || url.pathname.endsWith('/index.html'));
  e.respondWith(caches.open(CACHE).then((c) => c.match(page ? './' : req, {ignoreSearch: page})).then((hit) => hit || fetch(req)));
});
`));

// Files of older builds go: the folder holds this build only.
const wanted = new Set(['index.html', 'sw.js', 'manifest.webmanifest', ...Object.values(names)]);
for (const f of fs.readdirSync(site)) {
  if (!wanted.has(f.replace(/\.(br|gz)$/, ''))) fs.rmSync(path.join(site, f), {force: true});
}
console.log(`package: ${site} (${Object.values(names).join(', ')})`);
