// The page open in two tabs at once: a game finished with a name in each keeps both names, the
// second tab's save taking in what the first stored while it played, and a tab at the title when
// the other stores shows the new table at once, without a reload by hand.
// Usage: node tabs_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [site, tools] = process.argv.slice(2);
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-tabs-'));
const {pollUntil, screenShows, readBoard, walkTo} = require('./canvas_reading.cjs').reading(tools, work);
const TITLE = /ENTER\.+Play/;
const BOTH = /Alice[\s\S]*Bob|Bob[\s\S]*Alice/;

const mode = (page) => page.evaluate(() => window.kelvaranPage.mode);

// From a level 1 board to game over's name prompt: level 1 walked to its exit, then every life of
// level 2 lost to poison.
async function playToNameEntry(page) {
  for (let target = 'exit'; ;) {
    await pollUntil(`a board with its ${target}`, () => readBoard(page, target));
    await walkTo(page, target);
    const text = await screenShows(page, /(C O M P L E T E|Y O U {3}D I E D)[\s\S]*Press Enter|your name:/);
    if (text.includes('your name:')) return;
    await page.keyboard.press('Enter');
    if (!text.includes('C O M P L E T E')) continue;
    target = 'poison';
    await screenShows(page, /L E V E L {3}2[\s\S]*Press Enter to continue/);
    await page.keyboard.press('Enter');
  }
}

async function startGame(page) {
  await page.keyboard.press('Enter');
  await screenShows(page, /L E V E L {3}1[\s\S]*Press Enter to continue/);
  await page.keyboard.press('Enter');
  await pollUntil('the level 1 board', () => readBoard(page, 'exit'));
}

async function finishWithName(page, name) {
  await playToNameEntry(page);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await screenShows(page, TITLE);
}

run_browser_test({site, work, passed: 'two tabs keep both games\' scores'}, async (browser, root) => {
  const address = `${root}?seed=1366`;
  const first = await browser.newPage(), second = await browser.newPage();
  for (const page of [first, second]) {
    await page.setViewport({width: 1024, height: 768});
    await page.bringToFront();
    await page.goto(address);
    await screenShows(page, TITLE);
  }
  // The second tab's game waits, paused, while the first tab's game ends and saves.
  await startGame(second);
  await first.bringToFront();
  await pollUntil('the hidden tab paused', async () => (await mode(second)) === 'paused');
  await startGame(first);
  await finishWithName(first, 'Alice');
  await second.bringToFront();
  await second.keyboard.press('Space');
  // The first tab, between games at its title, starts again on the table the second tab stores.
  const firstStartsAgain = first.waitForNavigation({timeout: 300000});
  await finishWithName(second, 'Bob');
  await second.keyboard.press('h');
  await screenShows(second, BOTH);
  console.log('ok: the second tab\'s save keeps the name the first tab saved while it played');
  // The first tab sat at the title: it has the second tab's table before it shows its own.
  await firstStartsAgain;
  await first.bringToFront();
  await screenShows(first, TITLE);
  await first.keyboard.press('h');
  await screenShows(first, BOTH);
  console.log('ok: a tab at the title shows what another tab saved, with no reload by hand');
  // A hidden tab draws nothing: the canvas is read from the tab in front.
  await second.bringToFront();
  await second.reload();
  await screenShows(second, TITLE);
  await second.keyboard.press('h');
  await screenShows(second, BOTH);
  console.log('ok: both names are there after a reload');
});
