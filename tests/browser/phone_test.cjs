// The page on a phone, in Chromium's mobile emulation (touch, device scale 3): a whole game played
// with no keyboard. Landscape 844x390: a tap starts the game, level 1 is walked to its exit by held
// drags; on level 2 the page's buttons pause and resume, the phone turns to portrait 390x844 in the
// middle of the level, lives are lost to poison by drags, the name goes in through the page's text
// field (DevTools text insertion) and is found on the high-score screen. The picture never lies
// under the buttons (the scores' Export and Import ones too) and fills the height in landscape and the
// width in portrait. No console warnings.
// Usage: node phone_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [site, tools] = process.argv.slice(2);
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-phone-'));
const {reading, dragHold} = require('./canvas_reading.cjs');
const {sleep, fail, pollUntil, screenText, screenShows, readBoard, walkTo, figure} = reading(tools, work);
const SEED = 1366;
const TITLE = /ENTER\.+Play/;
const LANDSCAPE = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true};
const PORTRAIT = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false};
const NAME = 'Thumbs';

async function rects(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    // The scores' Export and Import buttons too, on the screens that show them.
    const tools = document.getElementById('scores-tools').hidden ? [] : [...document.querySelectorAll('#scores-tools button')];
    const buttons = [...document.querySelectorAll('#controls button')].filter((b) => !b.hidden).concat(tools).map(box);
    return {canvas: box(document.getElementById('canvas')), buttons, scrolled: scrollX !== 0 || scrollY !== 0};
  });
}

// The picture at its largest for the screen, with every button off it and on screen.
async function checkLayout(page, screen) {
  const {canvas, buttons, scrolled} = await rects(page);
  const along = screen.isLandscape ? canvas.height - screen.height : canvas.width - screen.width;
  if (Math.abs(along) > 1 || Math.abs(canvas.width / canvas.height - 4 / 3) > 0.01)
    fail(`the picture is ${canvas.width}x${canvas.height} on a ${screen.width}x${screen.height} screen`);
  if (!buttons.length) fail('no buttons on a touch screen');
  const overlap = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
  for (const [i, b] of buttons.entries()) {
    if (overlap(b, canvas) || b.right > screen.width + 1 || b.bottom > screen.height + 1 || b.left < 0 || b.top < 0)
      fail(`a button at ${JSON.stringify(b)} lies over the picture ${JSON.stringify(canvas)} or off screen`);
    if (buttons.slice(0, i).some((other) => overlap(b, other))) fail(`buttons overlap at ${JSON.stringify(b)}`);
  }
  if (scrolled) fail('the page scrolled');
  return canvas;
}

async function tapButton(page, label) {
  const where = await page.evaluate((label) => {
    const button = [...document.querySelectorAll('#controls button')].find((b) => !b.hidden && b.textContent === label);
    if (!button) return null;
    const r = button.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, label);
  if (!where) fail(`no ${label} button on this screen`);
  await page.touchscreen.tap(where.x, where.y);
}

async function tapPicture(page) {
  const {canvas} = await rects(page);
  await page.touchscreen.tap(canvas.left + canvas.width / 2, canvas.top + canvas.height / 2);
}

const mode = (page) => page.evaluate(() => window.kelvaranPage.mode);

function countdown(text) {
  const match = text.match(/\b(\d) : (\d\d)\b/);
  return match ? `${match[1]}:${match[2]}` : null;
}

run_browser_test({site, work, passed: 'the page plays on a phone'}, async (browser, root) => {
  const address = `${root}?seed=${SEED}`;
  const complaints = [];
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) complaints.push(message.text());
  });
  page.on('pageerror', (error) => complaints.push(error.message));
  await page.setViewport(LANDSCAPE);
  await page.goto(address);
  await screenShows(page, TITLE);
  await checkLayout(page, LANDSCAPE);
  console.log('ok: landscape, the picture fills the height beside the buttons');

  await tapPicture(page);
  await screenShows(page, /L E V E L {3}1[\s\S]*Press Enter to continue/);
  await tapPicture(page);
  await pollUntil('the level 1 board', () => readBoard(page, 'exit'));
  if ((await mode(page)) !== 'board') fail('the page does not know a level runs');
  let deaths = 0, text;
  for (;;) {
    await walkTo(page, 'exit', dragHold(page));
    text = await screenShows(page, /(C O M P L E T E|Y O U {3}D I E D)[\s\S]*Press Enter to continue/);
    if (text.includes('C O M P L E T E')) break;
    ++deaths;
    await tapPicture(page);
    await pollUntil('the level 1 board again', () => readBoard(page, 'exit'));
  }
  const trail = figure(text, 'Path covered =', 2);
  if (trail < 10) fail(`the drags left only ${trail} trail cells`);
  console.log(`ok: level 1 walked by drags: ${trail} trail cells, ${deaths} lives lost`);

  await tapPicture(page);
  await screenShows(page, /L E V E L {3}2[\s\S]*Press Enter to continue/);
  await tapPicture(page);
  await pollUntil('the level 2 board', () => readBoard(page, 'poison'));
  await tapButton(page, 'P Pause');
  await pollUntil('the pause', async () => (await mode(page)) === 'paused');
  const paused = countdown(await screenText(page));
  await sleep(2100);
  if (countdown(await screenText(page)) !== paused) fail('the countdown ran on in the pause');
  await tapButton(page, 'Resume');
  await pollUntil('the countdown going on', async () => {
    const now = countdown(await screenText(page));
    return now && now !== paused;
  });
  console.log(`ok: paused at ${paused} and resumed with the page's buttons`);

  // Turning the phone in the middle of the level keeps the game as it was.
  const before = await pollUntil('a readable board', async () => {
    const board = await readBoard(page, 'poison');
    return board && !board.unreadable ? board : null;
  });
  await page.setViewport(PORTRAIT);
  await sleep(300);
  await checkLayout(page, PORTRAIT);
  const after = await pollUntil('a readable board', async () => {
    const board = await readBoard(page, 'poison');
    return board && !board.unreadable ? board : null;
  });
  if (after.player.join() !== before.player.join() || after.trail[0] !== before.trail[0])
    fail(`turning the phone moved the player from ${before.player} to ${after.player}`);
  console.log('ok: turned to portrait mid-level: the picture on top at full width, the game as it was');

  for (;;) {
    await pollUntil('a level 2 board', () => readBoard(page, 'poison'));
    await walkTo(page, 'poison', dragHold(page));
    const seen = await screenShows(page, /Press Enter to continue|Enter your name:/);
    if (seen.includes('Enter your name:')) break;
    await tapPicture(page);
  }
  await pollUntil('the name field', () => page.evaluate(() => {
    const field = document.getElementById('name-field');
    return !field.hidden && document.activeElement === field;
  }));
  const client = await page.createCDPSession();
  await client.send('Input.insertText', {text: NAME});
  await screenShows(page, new RegExp(`Enter your name: *${NAME}`));
  await tapButton(page, 'Enter');
  await pollUntil('the title', async () => (await mode(page)) === 'menu' &&
                                           TITLE.test(await screenText(page)));
  await tapButton(page, 'H Scores');
  const table = await screenShows(page, new RegExp(NAME));
  if (!table.split('\n').some((line) => line.includes(NAME))) fail(`${NAME} is not on the high-score screen`);
  console.log(`ok: ${NAME} typed through the text field and found on the high-score screen`);
  await checkLayout(page, PORTRAIT);
  console.log('ok: in portrait the scores\' buttons lie between the picture and the others');
  if (complaints.length) fail(`the console complained:\n${complaints.join('\n')}`);
});
