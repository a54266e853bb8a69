// Writes index.html with its start script minified by Debian's terser, as the page's other scripts.
// Usage: node minify_page.cjs IN OUT (NODE_PATH finds terser)
'use strict';
const fs = require('fs');
const {minify} = require('terser');

const [input, output] = process.argv.slice(2);
const page = fs.readFileSync(input, 'utf8');
const script = page.match(/<script>([\s\S]*?)<\/script>/);
if (!script) {
  console.error(`minify_page: ${input} has no inline script`);
  process.exit(1);
}
minify(script[1], {compress: true, mangle: true}).then((result) => {
  fs.writeFileSync(output + '.new', page.replace(script[1], () => result.code));
  fs.renameSync(output + '.new', output);
}, (error) => {
  console.error(`minify_page: ${input}: ${error.message}`);
  process.exit(1);
});
