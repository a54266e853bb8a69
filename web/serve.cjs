// Serves a folder of static files on 127.0.0.1: `node web/serve.cjs DIR [PORT]` prints the address
// once it listens (port 0, the default, takes a free one). The browser test requires it too.
// Text and wasm go gzipped to a browser that takes it, compressed once per version of a file.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.krec': 'application/x-kelvaran-recording',
};
const COMPRESSED = new Set(['.html', '.js', '.wasm', '.webmanifest']);
const gzipped = new Map();

function gzipOf(file, data, stat) {
  const key = `${file}:${stat.mtimeMs}:${stat.size}`;
  if (!gzipped.has(key)) gzipped.set(key, zlib.gzipSync(data, {level: 9}));
  return gzipped.get(key);
}

function serve(root, port = 0) {
  root = path.resolve(root);
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      const extension = path.extname(file);
      const headers = {'Content-Type': TYPES[extension] || 'application/octet-stream', 'Cache-Control': 'no-cache'};
      if (COMPRESSED.has(extension)) {
        headers.Vary = 'Accept-Encoding';
        if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
          headers['Content-Encoding'] = 'gzip';
          try {
            data = gzipOf(file, data, fs.statSync(file));
          } catch (gone) {
            delete headers['Content-Encoding'];
          }
        }
      }
      response.writeHead(200, headers).end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node serve.cjs DIR [PORT] (DIR holding index.html)');
    process.exit(2);
  }
  serve(root, Number(port || 0)).then((server) => {
    console.log(`Kelvaran is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops the server)`);
  }, (error) => {
    console.error(`cannot serve on port ${port}: ${error.message}`);
    process.exit(1);
  });
}
