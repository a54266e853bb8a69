// Writes FILE.gz and FILE.br beside each of the page's text and wasm files, for a server that sends
// a compressed copy as it is (serve.cjs, the daily server) instead of compressing on every request.
// `node precompress.cjs DIR FILE...`; a copy is rewritten only when its file is newer.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const WRITERS = {
  '.gz': (data) => zlib.gzipSync(data, {level: 9}),
  '.br': (data) => zlib.brotliCompressSync(data, {params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
  }}),
};

function newer(file, than) {
  try {
    return fs.statSync(than).mtimeMs >= fs.statSync(file).mtimeMs;
  } catch (missing) {
    return false;
  }
}

const [dir, ...files] = process.argv.slice(2);
if (!dir || files.length === 0) {
  console.error('usage: node precompress.cjs DIR FILE...');
  process.exit(2);
}
for (const name of files) {
  const file = path.join(dir, name);
  const data = fs.readFileSync(file);
  for (const [suffix, write] of Object.entries(WRITERS)) {
    if (newer(file, file + suffix)) continue;
    // Renamed into place: a server never sends half a file.
    fs.writeFileSync(file + suffix + '.new', write(data));
    fs.renameSync(file + suffix + '.new', file + suffix);
  }
}
