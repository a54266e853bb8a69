// The page without a mouse or without sight: F6 takes the keyboard from the game to the page's
// buttons with a ring around the one in focus, Tab goes on among them and a key there is the
// button's, never the game's; Esc gives it back. The canvas is labelled, the screen's text reaches
// a live region (a name as it is typed, too), zoom is allowed, and the save button stays off the
// picture at 1024x768. A pad is listened for on a menu once a key came, not while a level runs.
// The page's files go precompressed.
// Usage: node access_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [site, tools, source] = process.argv.slice(2);
const {serve} = require(path.join(source, 'web', 'serve.cjs'));
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-access-'));
const {fail, pollUntil, screenShows, readBoard} = require('./canvas_reading.cjs').reading(tools, work);
const TITLE = /ENTER\.+Play/;

const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  return {id: element.id || element.tagName, ring: getComputedStyle(element).outlineStyle};
});
const spoken = (page) => page.evaluate(() => document.getElementById('screen-text').textContent);
const mode = (page) => page.evaluate(() => window.kelvaranPage.mode);

function get(port, file, encoding) {
  return new Promise((resolve, reject) => {
    http.get({port, path: '/' + file, headers: {'accept-encoding': encoding}}, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({encoding: response.headers['content-encoding'], body: Buffer.concat(parts)}));
    }).on('error', reject);
  });
}

// Each compressed answer is the file itself; a copy older than its file is passed over.
async function servesCompressed() {
  const folder = path.join(work, 'site');
  fs.mkdirSync(folder);
  const file = path.join(folder, 'index.html');
  fs.writeFileSync(file, 'fresh page');
  fs.writeFileSync(file + '.gz', zlib.gzipSync('stale page'));
  const old = new Date(Date.now() - 60000);
  fs.utimesSync(file + '.gz', old, old);
  const server = await serve(folder);
  try {
    const port = server.address().port;
    const stale = await get(port, 'index.html', 'gzip');
    if (zlib.gunzipSync(stale.body).toString() !== 'fresh page') fail('a stale .gz was sent for a newer file');
    const real = fs.readFileSync(path.join(site, 'kelvaran.wasm'));
    const cases = [['br, gzip', 'br', zlib.brotliDecompressSync], ['gzip', 'gzip', zlib.gunzipSync],
                   ['br;q=0, gzip', 'gzip', zlib.gunzipSync], ['identity', undefined, (body) => body]];
    const pageServer = await serve(site);
    try {
      for (const [accept, want, decode] of cases) {
        const got = await get(pageServer.address().port, 'kelvaran.wasm', accept);
        if (got.encoding !== want) fail(`asked with "${accept}", the wasm came as ${got.encoding}, not ${want}`);
        if (Buffer.compare(decode(got.body), real) !== 0) fail(`the ${want} wasm is not the file`);
      }
    } finally {
      pageServer.close();
    }
  } finally {
    server.close();
  }
  console.log('ok: the page goes as its .br or .gz where asked, never a copy older than its file');
}

run_browser_test({site, work, passed: 'the page by keyboard and screen reader'}, async (browser, address) => {
  await servesCompressed();
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  // A pad's presses are looked for on a menu only: a counted getGamepads stands for the polling.
  await page.evaluateOnNewDocument(() => {
    window.padReads = 0;
    navigator.getGamepads = () => (++window.padReads, []);
  });
  await page.goto(address + '?seed=1366');
  await screenShows(page, TITLE);

  const page_ = await page.evaluate(() => ({
    viewport: document.querySelector('meta[name=viewport]').content,
    role: document.getElementById('canvas').getAttribute('role'),
    label: document.getElementById('canvas').getAttribute('aria-label'),
    help: document.getElementById('keys-help').textContent,
    live: document.getElementById('screen-text').getAttribute('aria-live'),
  }));
  if (/user-scalable=no|maximum-scale/.test(page_.viewport)) fail(`zoom is refused: ${page_.viewport}`);
  if (page_.role !== 'application' || page_.label !== 'Kelvaran' || !/F6/.test(page_.help) || page_.live !== 'polite')
    fail(`the canvas and live region are not labelled: ${JSON.stringify(page_)}`);
  await pollUntil('the title in the live region', async () => /ENTER Play[\s\S]*ESC Quit/.test(await spoken(page)));
  console.log('ok: zoom allowed, the canvas labelled, the title said in the live region');

  // A title nobody has touched yet listens for no pad: the browser's polling would cost more than
  // the whole waiting title.
  await page.evaluate(() => dispatchEvent(new Event('gamepadconnected')));
  await new Promise((resolve) => setTimeout(resolve, 300));
  if (await page.evaluate(() => window.padReads) !== 0) fail('the untouched title listens for a pad');

  // The daily board's name prompt is said, then the name as typed once the typing pauses, not
  // each key; a blank name goes back to the title. Everything the region says is kept, so the
  // check does not hang on when the read falls beside the pause.
  await page.keyboard.press('d');
  await pollUntil('the name prompt in the live region', async () => /Everyone plays/.test(await spoken(page)));
  await page.evaluate(() => {
    const region = document.getElementById('screen-text');
    window.saidNames = [];
    new MutationObserver(() => window.saidNames.push(region.textContent))
      .observe(region, {childList: true, characterData: true, subtree: true});
  });
  const name = 'Annabel';
  await page.keyboard.type(name, {delay: 50});
  await pollUntil('the typed name in the live region', async () => await spoken(page) === `Your name on the board: ${name}`);
  const said = await page.evaluate(() => window.saidNames.filter((line) => /^Your name on the board: ./.test(line)));
  if (said.length >= name.length) fail(`each key typed was said: ${JSON.stringify(said)}`);
  for (let i = 0; i < name.length; i++) await page.keyboard.press('Backspace');
  await pollUntil('the emptied name in the live region', async () => await spoken(page) === 'Your name on the board:');
  await page.keyboard.press('Enter');
  await pollUntil('the title again in the live region', async () => /ENTER Play/.test(await spoken(page)));
  console.log('ok: no pad listened for before a key; the name prompt and the name typed are said');

  // F6 goes to the first button on show, Tab to the next; keys there are the buttons' own.
  await page.keyboard.press('F6');
  let at = await focused(page);
  if (at.id !== 'export-scores' || at.ring === 'none') fail(`F6 put the focus on ${JSON.stringify(at)}`);
  await page.keyboard.press('h');
  await page.keyboard.press('Enter');
  await pollUntil('the export answering', () => page.evaluate(() => /No high scores/.test(
    document.getElementById('message').textContent)));
  await page.keyboard.press('Tab');
  at = await focused(page);
  if (at.id !== 'import-scores' || at.ring === 'none') fail(`Tab went on to ${JSON.stringify(at)}`);
  await page.keyboard.press('Escape');
  at = await focused(page);
  if (at.id !== 'canvas') fail(`Esc on a button left the focus on ${at.id}`);
  if (await mode(page) !== 'menu' || !TITLE.test(await screenShows(page, TITLE)))
    fail('keys pressed on a button reached the game');
  console.log('ok: F6 reaches the buttons with a focus ring, Tab goes on, their keys stay theirs, Esc goes back');

  // The level's intro is said; on the board nothing listens for a pad.
  await page.keyboard.press('Enter');
  await pollUntil('the level intro in the live region', async () => /L E V E L 1/.test(await spoken(page)));
  await page.keyboard.press('Enter');
  await pollUntil('the level 1 board', () => readBoard(page, 'exit'));
  const before = await page.evaluate(() => window.padReads);
  await page.evaluate(() => dispatchEvent(new Event('gamepadconnected')));
  await new Promise((resolve) => setTimeout(resolve, 300));
  if (await page.evaluate(() => window.padReads) !== before) fail('a level listens for a pad');
  await page.keyboard.press('Escape');
  await screenShows(page, TITLE);
  await page.evaluate(() => dispatchEvent(new Event('gamepadconnected')));
  await pollUntil('a pad looked for on the title', () => page.evaluate((n) => window.padReads > n, before));
  console.log('ok: the level intro is said; a pad is looked for on the title, not on a board');

  // The last game's save button takes room of its own: at 1024x768 it and the picture do not meet.
  await pollUntil('the save button', () => page.evaluate(() => !document.getElementById('save-game').hidden));
  for (const [width, height] of [[1024, 768], [800, 600], [1280, 720], [1000, 700]]) {
    await page.setViewport({width, height});
    // The page lays itself out again after the resize comes: a button over the picture for good fails.
    await pollUntil(`the save and score buttons off the picture at ${width}x${height}`, () => page.evaluate(() => {
      const a = document.getElementById('canvas').getBoundingClientRect();
      return ['save-game', 'export-scores'].every((id) => {
        const b = document.getElementById(id).getBoundingClientRect();
        return !b.width || a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      });
    }), 5000);
  }
  console.log('ok: the save and score buttons stay off the picture at 1024x768, 800x600, 1280x720 and 1000x700');
});
