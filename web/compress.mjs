// Writes a brotli (.br) and a gzip (.gz) copy next to each of the page's text and code files, at
// the strongest settings, for servers that send them as they are (web/serve.mjs does):
//
//   node web/compress.mjs FOLDER
//
// Images that are compressed already (.png, .ico) are left alone. A copy is written after its
// file, so it is never older than it: the server sends a copy only while that holds.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { extname, join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const COMPRESSED = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest', '.svg', '.json', '.css']);

function filesIn(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? filesIn(path) : [path];
  });
}

function compressFolder(folder) {
  for (const path of filesIn(folder).filter((file) => COMPRESSED.has(extname(file)))) {
    const body = readFileSync(path);
    const brotli = brotliCompressSync(body, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: body.length,
      },
    });
    for (const [suffix, packed] of [['.br', brotli], ['.gz', gzipSync(body, { level: 9 })]]) {
      writeFileSync(path + suffix, packed);
    }
  }
}

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node web/compress.mjs FOLDER');
  process.exit(2);
}
compressFolder(folder);
