// What the page does around the game: the picture's size (any factor, whole multiples with
// ?integer-scale), a bad query said on the page with the defaults offered, file:// explained, a
// hidden page pausing a level (resumed by the first key, held keys let go of), F12 and the score export as downloads, an import refused when it
// is not a table (nothing changes) and taken when it is.
// Usage: node page_edges_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [site, tools] = process.argv.slice(2);
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-edges-'));
const {sleep, fail, pollUntil, screenShows, readBoard} = require('./canvas_reading.cjs').reading(tools, work);
const TITLE = /ENTER\.+Play/;
const downloads = path.join(work, 'downloads');

const mode = (page) => page.evaluate(() => window.kelvaranPage.mode);
const message = (page) => page.evaluate(() => document.getElementById('message').textContent);

function table(name, score) {
  const bytes = Buffer.alloc(360, 0x20);
  for (let rank = 0; rank < 10; rank++) {
    const at = rank * 36;
    bytes.write(rank ? '<EMPTY>' : name, at, 'latin1');
    bytes.write(rank ? '01/01/1980' : '12-24-2026', at + 20, 'latin1');
    bytes.writeUInt16LE(rank ? 0 : 3, at + 30);
    bytes.writeUInt32LE(rank ? 0 : score, at + 32);
  }
  return bytes;
}

async function downloaded(pattern) {
  return pollUntil(`a download named like ${pattern}`, () => {
    const found = fs.existsSync(downloads) && fs.readdirSync(downloads).find((name) => pattern.test(name));
    return found ? fs.readFileSync(path.join(downloads, found)) : null;
  });
}

// From the title, the high-score screen holds the imported table; back to the title.
async function showsImportedTable(page) {
  await screenShows(page, TITLE);
  await page.keyboard.press('h');
  await screenShows(page, /Imported[\s\S]*4321/);
  await page.keyboard.press('Escape');
  await screenShows(page, TITLE);
}

// The board with the player on it: null while none is shown or a pellet covers the player.
async function readPlayer(page) {
  const board = await readBoard(page, 'exit');
  return board && board.player ? board : null;
}

// Another tab in front for ms (0: just until the level has paused), then the page again; the
// level must still be paused when the page is back.
async function lookAway(browser, page, ms) {
  const other = await browser.newPage();
  await other.bringToFront();
  await pollUntil('the hidden page paused', async () => (await mode(page)) === 'paused');
  await sleep(ms);
  await page.bringToFront();
  await other.close();
  if ((await mode(page)) !== 'paused') fail('the level went on when the page came back');
}

// A level paused by a hidden page: whatever the page pressed must not still be down when the
// player comes back, or their first key would be taken by it; a key the player held as the page
// hid is let go of. A player's browser runs a hidden tab's timers late (up to a minute): this page
// runs every timer set while hidden 10 s late, so a release left to a timer is still due at the return.
async function hiddenPage(browser, address) {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      const onTime = window.setTimeout;
      window.setTimeout = (run, ms, ...args) => onTime(run, (ms || 0) + (document.hidden ? 10000 : 0), ...args);
    });
    await page.setViewport({width: 1000, height: 700});
    await page.goto(address + '?seed=1366');
    await screenShows(page, TITLE);
    await page.keyboard.press('Enter');
    await screenShows(page, /L E V E L {3}1[\s\S]*Press Enter to continue/);
    await page.keyboard.press('Enter');
    const start = await pollUntil('the level 1 board', () => readPlayer(page));
    for (const [look, ms] of [['a quick look', 0], ['a long look', 3000]]) {
      await lookAway(browser, page, ms);
      await page.keyboard.press('Space');
      await pollUntil(`the level going on after ${look}`, async () => (await mode(page)) === 'board');
      console.log(`ok: a hidden page pauses the level as P does; after ${look} the first key goes on`);
    }
    const [dir, steps] = start.run;
    if (steps < 4) fail(`level 1 of seed 1366 starts with a run of ${steps}, too short to show a walk`);
    await page.keyboard.down('Arrow' + dir);
    await lookAway(browser, page, 0);
    const paused = await pollUntil('the paused board', () => readPlayer(page));
    await page.keyboard.press('Space');
    await pollUntil('the level going on', async () => (await mode(page)) === 'board');
    await sleep(1000);
    const after = await pollUntil('the board after the return', () => readPlayer(page));
    await page.keyboard.up('Arrow' + dir);
    if (after.player.join() !== paused.player.join())
      fail(`${dir} held as the page hid walked the player from ${paused.player} to ${after.player} after the return`);
    console.log(`ok: ${dir} held as the page hid does not walk the player after the return`);
  } finally {
    await page.close();
  }
}

run_browser_test({site, work, passed: 'the page around the game'}, async (browser, address) => {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const page = await browser.newPage();
  await page.setViewport({width: 1000, height: 700});

  // At any factor the picture leaves a strip for the scores' buttons; at 1 x they fit above it.
  for (const [query, width] of [['', '890px'], ['?integer-scale', '800px']]) {
    await page.goto(address + query);
    await screenShows(page, TITLE);
    const shown = await page.evaluate(() => document.getElementById('canvas').style.width);
    if (shown !== width) fail(`at 1000x700 with "${query}" the picture is ${shown} wide, not ${width}`);
  }
  console.log('ok: the picture fills 1000x700 at any factor, and by whole multiples with ?integer-scale');

  await page.goto(address + '?seed=abc');
  await pollUntil('the page saying why', () => page.evaluate(() => !document.getElementById('ended').hidden));
  const said = await page.evaluate(() => document.getElementById('lines').textContent);
  if (!/seed/.test(said)) fail(`a bad seed is explained as "${said}"`);
  await Promise.all([page.waitForNavigation(), page.click('#defaults')]);
  await screenShows(page, TITLE);
  if (new URL(page.url()).search !== '') fail(`the defaults start at ${page.url()}`);
  console.log(`ok: a bad query is said on the page ("${said.split('\n')[0]}") and the defaults start the game`);

  const file = await browser.newPage();
  await file.goto('file://' + path.resolve(site, 'index.html'));
  const notice = await file.evaluate(() => document.getElementById('file-notice').textContent);
  if (!notice.includes('./play --web')) fail(`from file:// the page says "${notice}"`);
  await file.close();
  console.log('ok: opened as a file, the page says how to serve it');

  await page.goto(address + '?seed=1366');
  await screenShows(page, TITLE);
  await page.keyboard.press('F12');
  const png = await downloaded(/^kelvaran-\d{8}-\d{6}\.png$/);
  if (png.readUInt32BE(16) !== 800 || png.readUInt32BE(20) !== 600) fail('the F12 picture is not 800x600');
  console.log('ok: F12 saves the 800x600 picture as a download');
  await hiddenPage(browser, address);

  const bad = path.join(work, 'bad.dat'), good = path.join(work, 'Scores.dat');
  fs.writeFileSync(bad, table('Mallory', 5).subarray(0, 300));
  fs.writeFileSync(good, table('Imported', 4321));
  await (await page.$('#import-file')).uploadFile(bad);
  await pollUntil('the import refused', async () => /not a high-score table/.test(await message(page)));
  if (await page.evaluate(() => Module.kelvaranScoreFile.read() !== null)) fail('a refused import left a file');
  console.log(`ok: a file that is no table is refused: "${await message(page)}"`);
  // The page starts again on the imported table, maybe before uploadFile returns.
  const restarted = page.waitForNavigation();
  await (await page.$('#import-file')).uploadFile(good);
  await restarted;
  await showsImportedTable(page);
  await page.click('#export-scores');
  const exported = await downloaded(/^Scores\.dat$/);
  if (Buffer.compare(exported, fs.readFileSync(good)) !== 0) fail('the export is not the table imported');
  console.log('ok: an imported table shows on the high-score screen and exports as the same 360 bytes');

  // A record no file of the page's could be (another program's, in the page's own database) is
  // passed over: the scores load beside it, and the stores that follow keep them. Its name sorts
  // first, so the load meets it before the scores.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open(Module.kelvaran.home);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result, writing = db.transaction(['FILE_DATA'], 'readwrite');
      writing.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 0o100644, contents: {not: 'bytes'}},
                                           Module.kelvaran.home + '/!stranger');
      writing.oncomplete = () => (db.close(), resolve());
      writing.onerror = () => reject(writing.error);
    };
  }));
  for (const load of ['first', 'second']) {
    await page.reload();
    await showsImportedTable(page);
    console.log(`ok: beside a stranger's record in the page's database, the ${load} load has the scores`);
  }
});
