// The zlib calls the page's recording codec makes (web/pre.js), from node-pako's own zlib modules
// and without pako's wrappers, bundled as pako.js by Debian's esbuild.
const {deflateInit2, deflate, deflateEnd} = require('pako/lib/zlib/deflate');
const {inflateInit2, inflate, inflateEnd} = require('pako/lib/zlib/inflate');
const Zstream = require('pako/lib/zlib/zstream');
const crc32 = require('pako/lib/zlib/crc32');

module.exports = {
  Zstream,
  crc32,
  zlib_deflate: {deflateInit2, deflate, deflateEnd},
  zlib_inflate: {inflateInit2, inflate, inflateEnd},
};
