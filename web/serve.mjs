// A small static file server for the game page, on the loopback address only. It sends the
// copies compressed at build time (FILE.br, FILE.gz) to browsers that take them, each with a tag
// of its content, so that a browser that has it already is answered "not modified".
//
//   node web/serve.mjs FOLDER [--port N] [--host 127.0.0.1]
//
// Also imported by the browser test: startServer(folder, {port: 0}) serves on a free port.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
};

// Encodings the browser accepts, from its Accept-Encoding header, without those it refuses (q=0).
function acceptedEncodings(header = '') {
  return new Set(header.split(',').map((part) => part.trim().split(';')).filter(([, q]) =>
    !q || Number(q.trim().replace(/^q=/, '')) > 0).map(([name]) => name.trim().toLowerCase()));
}

// The copy of `file` compressed at build time (web/compress.mjs) that the browser takes, brotli
// first: {file, encoding}, or null. A copy older than its file is out of date and not sent.
async function precompressed(file, info, acceptEncoding) {
  const accepted = acceptedEncodings(acceptEncoding);
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!accepted.has(encoding)) continue;
    try {
      const copy = await stat(file + suffix);
      if (copy.isFile() && copy.mtimeMs >= info.mtimeMs) return { file: file + suffix, encoding };
    } catch {
      // no such copy
    }
  }
  return null;
}

// Whether an If-None-Match header names the tag (or is *).
function matchesTag(header, tag) {
  if (!header) return false;
  return header.split(',').map((part) => part.trim().replace(/^W\//, '')).some((named) => named === tag || named === '*');
}

export function startServer(folder, { port = 0, host = '127.0.0.1', index = 'railflow.html' } = {}) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    try {
      const url = new URL(request.url, 'http://localhost');
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith('/')) path += index;
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) {
        response.writeHead(403).end('forbidden');
        return;
      }
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      const packed = await precompressed(file, info, request.headers['accept-encoding']);
      const body = await readFile(packed ? packed.file : file);
      // Kept, but asked about again before each use: a new build changes the files in place.
      const tag = `"${createHash('sha1').update(body).digest('base64url')}"`;
      const cached = { 'Cache-Control': 'no-cache', ETag: tag, Vary: 'Accept-Encoding' };
      if (matchesTag(request.headers['if-none-match'], tag)) {
        response.writeHead(304, cached).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        ...cached,
        ...(packed ? { 'Content-Encoding': packed.encoding } : {}),
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      const address = server.address();
      done({ server, url: `http://${host}:${address.port}/`, close: () => new Promise((c) => server.close(c)) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const folder = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  if (!folder) {
    console.error('usage: node web/serve.mjs FOLDER [--port N] [--host 127.0.0.1]');
    process.exit(2);
  }
  const { url } = await startServer(folder, {
    port: Number(option('--port', '8080')),
    host: option('--host', '127.0.0.1'),
  });
  console.log(`Railflow: open ${url} (Ctrl+C stops the server)`);
}
