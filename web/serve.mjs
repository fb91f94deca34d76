// Serves the browser build on 127.0.0.1 only: the right types (the wasm must be
// application/wasm to compile while it downloads), the brotli or gzip file beside each one
// for clients that take it (gzip made here when there is none), names with a hash of their
// bytes as immutable and everything else revalidated (ETag), and cross-origin isolation headers.
//   node web/serve.mjs DIR [PORT]      (PORT 0 picks a free one; the address is printed;
//                                       DIR/site, made by web/package.mjs, when there is one)
import crypto from 'node:crypto';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8', '.webmanifest': 'application/manifest+json',
};
const HASHED = /\.[0-9a-f]{10}\.[a-z]+$/;
const COMPRESS = new Set(['.html', '.js', '.wasm', '.data', '.json', '.txt', '.webmanifest']);
// Layouts posted for ?posted=ID: the limits of the game's own reads (16 MB in all, 4 MB a
// file) and the page's path rule; the newest 32 are kept, in memory only.
export const POST_MAX_BYTES = 16 << 20;
const POST_MAX_FILE = 4 << 20, POST_KEEP = 32;
const ASSET_NAME = /^[A-Za-z0-9_\-]+(\/[A-Za-z0-9_\-.]+)*$/;

// Why TEXT cannot be posted layouts, or '' when it can.
function badLayouts(text) {
  let files;
  try { files = JSON.parse(text); } catch (e) { return 'not JSON (' + e.message + ')'; }
  if (!files || typeof files !== 'object' || Array.isArray(files)) return 'not a JSON object of files';
  for (const [name, body] of Object.entries(files)) {
    if (!ASSET_NAME.test(name) || name.split('/').includes('..')) return 'a bad path: ' + name;
    if (typeof body !== 'string') return name + ' is not a text';
    if (Buffer.byteLength(body) > POST_MAX_FILE) return name + ' is over 4 MB';
  }
  return '';
}

export function serve(root, port = 8080) {
  root = path.resolve(root);
  if (fs.existsSync(path.join(root, 'site', 'index.html'))) root = path.join(root, 'site');
  const gzipped = new Map();  // path -> {mtimeMs, body}
  const posted = new Map();   // id -> JSON text, oldest first
  const server = http.createServer((req, res) => {
    const headers = {
      'Cache-Control': 'no-cache',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'X-Content-Type-Options': 'nosniff',
    };
    if (req.method === 'POST' && req.url === '/layouts') {
      // JSON only: a page elsewhere cannot send that type without asking first (CORS), and
      // nothing here answers it.
      if (!/^application\/json\b/.test(req.headers['content-type'] || '')) {
        res.writeHead(415, headers).end('post layouts as application/json\n');
        return;
      }
      const chunks = [];
      let size = 0;
      req.on('data', (c) => {
        size += c.length;
        if (size > POST_MAX_BYTES) {
          res.writeHead(413, {...headers, Connection: 'close'}).end('over 16 MB\n');
          req.destroy();
        } else {
          chunks.push(c);
        }
      });
      req.on('end', () => {
        if (size > POST_MAX_BYTES) return;
        const text = Buffer.concat(chunks).toString('utf8');
        const why = badLayouts(text);
        if (why) {
          res.writeHead(400, {...headers, 'Content-Type': 'text/plain; charset=utf-8'}).end('layouts: ' + why + '\n');
          return;
        }
        const id = crypto.randomBytes(8).toString('hex');
        posted.set(id, text);
        while (posted.size > POST_KEEP) posted.delete(posted.keys().next().value);
        res.writeHead(201, {...headers, 'Content-Type': 'application/json', Location: `/?posted=${id}`}).end(JSON.stringify({id}));
      });
      return;
    }
    const layouts = /^\/layouts\/([0-9a-f]{16})$/.exec(req.url);
    if (layouts && req.method === 'GET') {
      const text = posted.get(layouts[1]);
      if (text === undefined) {
        res.writeHead(404, headers).end('no such layouts\n');
        return;
      }
      res.writeHead(200, {...headers, 'Content-Type': 'application/json', 'Cache-Control': 'no-store'}).end(text);
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, headers).end();
      return;
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400, headers).end('bad address\n');
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(root, '.' + rel);
    // Nothing outside the served folder, and nothing of the build's own workings.
    const inside = path.relative(root, file);
    if (inside.startsWith('..') || path.isAbsolute(inside) || inside.split(path.sep).some((p) => p.startsWith('.') || p === 'deps' || p === 'CMakeFiles')) {
      res.writeHead(404, headers).end('not found\n');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, headers).end('not found\n');
        return;
      }
      const ext = path.extname(file);
      headers['Content-Type'] = TYPES[ext] || 'application/octet-stream';
      const etag = `"${st.size.toString(36)}-${Math.round(st.mtimeMs).toString(36)}"`;
      headers['ETag'] = etag;
      if (HASHED.test(file)) headers['Cache-Control'] = 'public, max-age=31536000, immutable';
      if (COMPRESS.has(ext)) headers['Vary'] = 'Accept-Encoding';
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, headers).end();
        return;
      }
      const accepts = req.headers['accept-encoding'] || '';
      // A precompressed file beside it, brotli first.
      for (const [enc, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
        if (!COMPRESS.has(ext) || !new RegExp('\\b' + enc + '\\b').test(accepts)) continue;
        let zst;
        try { zst = fs.statSync(file + suffix); } catch { continue; }
        if (zst.mtimeMs < st.mtimeMs) continue;
        headers['Content-Encoding'] = enc;
        headers['Content-Length'] = zst.size;
        res.writeHead(200, headers);
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(file + suffix).pipe(res);
        return;
      }
      const wantsGzip = COMPRESS.has(ext) && /\bgzip\b/.test(accepts);
      if (!wantsGzip) {
        headers['Content-Length'] = st.size;
        res.writeHead(200, headers);
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(file).pipe(res);
        return;
      }
      const send = (body) => {
        headers['Content-Encoding'] = 'gzip';
        headers['Content-Length'] = body.length;
        res.writeHead(200, headers);
        res.end(req.method === 'HEAD' ? undefined : body);
      };
      const cached = gzipped.get(file);
      if (cached && cached.mtimeMs === st.mtimeMs) {
        send(cached.body);
        return;
      }
      fs.readFile(file, (rerr, data) => {
        if (rerr) {
          res.writeHead(500, headers).end('cannot read\n');
          return;
        }
        zlib.gzip(data, {level: 9}, (zerr, body) => {
          if (zerr) {
            res.writeHead(500, headers).end('cannot compress\n');
            return;
          }
          gzipped.set(file, {mtimeMs: st.mtimeMs, body});
          send(body);
        });
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] ?? 8080);
  if (!dir || !(fs.existsSync(path.join(dir, 'index.html')) || fs.existsSync(path.join(dir, 'site', 'index.html')))) {
    console.error(`serve: ${dir || '(no folder)'} holds no index.html; build it with: bash tools/web.sh`);
    process.exit(2);
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve: bad port ${process.argv[3]}`);
    process.exit(2);
  }
  serve(dir, port).then((s) => {
    console.log(`Glassfall is served at http://127.0.0.1:${s.address().port}/ (Ctrl+C stops)`);
  }, (e) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port} (${e.message})`);
    process.exit(1);
  });
}
