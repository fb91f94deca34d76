// Serves the browser build on 127.0.0.1 only: the right types (the wasm must be
// application/wasm to compile while it downloads), gzip for clients that take it, no caching
// (a rebuilt page is always the page served) and cross-origin isolation headers.
//   node web/serve.mjs DIR [PORT]      (PORT 0 picks a free one; the address is printed)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};
const COMPRESS = new Set(['.html', '.js', '.wasm', '.data', '.json', '.txt']);

export function serve(root, port = 8080) {
  root = path.resolve(root);
  const gzipped = new Map();  // path -> {mtimeMs, body}
  const server = http.createServer((req, res) => {
    const headers = {
      'Cache-Control': 'no-cache',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'X-Content-Type-Options': 'nosniff',
    };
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
      const wantsGzip = COMPRESS.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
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
        headers['Vary'] = 'Accept-Encoding';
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
  if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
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
