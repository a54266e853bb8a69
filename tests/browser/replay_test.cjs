// A replay watched in the page is steered as on the desktop: Space pauses and resumes, + and -
// double and halve the speed, Right runs 10 s ahead and Left goes 10 s back, Esc stops; the
// status line says so at every step and fits the page. The page's server sends the recording's type.
// Usage: node replay_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [site, tools, source] = process.argv.slice(2);
const {serve} = require(path.join(source, 'web', 'serve.cjs'));
const {launch_chromium} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-browser-'));
const {fail, pollUntil} = require('./canvas_reading.cjs').reading(tools, work);

// " 0:05.0 / 0:53.6  x2  game 1, level 1  Space pause ...": where the replay is, and its speed.
async function status(page) {
  const text = await page.evaluate(() => {
    const line = document.getElementById('replay-status');
    return line.hidden ? '' : line.textContent;
  });
  const at = /^\s*(\d+):(\d+\.\d) \/ \d+:\d+\.\d\s+x(\d+)/.exec(text);
  return at ? {text, seconds: Number(at[1]) * 60 + Number(at[2]), speed: Number(at[3])} : null;
}

async function statusUntil(page, what, test) {
  return pollUntil(what, async () => {
    const now = await status(page);
    return now && test(now) ? now : null;
  });
}

async function main() {
  const folder = path.join(work, 'site');
  fs.mkdirSync(folder);
  for (const file of fs.readdirSync(site)) fs.symlinkSync(path.join(site, file), path.join(folder, file));
  fs.copyFileSync(path.join(source, 'tests', 'data', 'recordings', 'whole-game.krec'),
                  path.join(folder, 'whole-game.krec'));
  const server = await serve(folder);
  const browser = await launch_chromium();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 768});
    await page.goto(`http://127.0.0.1:${server.address().port}/?replay=whole-game.krec`);
    await statusUntil(page, 'the replay under way at x1', (s) => s.speed === 1 && s.seconds > 1);
    // The page's server sends recordings as what they are, as the daily server does.
    const type = await page.evaluate(() => fetch('whole-game.krec').then((r) => r.headers.get('Content-Type')));
    if (type !== 'application/x-kelvaran-recording') fail(`serve.cjs sends a recording as ${type}`);

    await page.keyboard.press('Space');
    const paused = await statusUntil(page, 'the replay paused', (s) => /PAUSED/.test(s.text));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const still = await status(page);
    if (still.seconds !== paused.seconds) fail(`a paused replay went on from ${paused.seconds} to ${still.seconds} s`);
    await page.keyboard.press('Space');
    await statusUntil(page, 'the replay resumed', (s) => !/PAUSED/.test(s.text) && s.seconds > paused.seconds);
    console.log(`ok: Space paused the replay at ${paused.seconds} s and resumed it`);

    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await statusUntil(page, 'x4', (s) => s.speed === 4);
    await page.keyboard.press('-');
    await statusUntil(page, 'x2', (s) => s.speed === 2);
    console.log('ok: + and - doubled and halved the speed');

    const before = await status(page);
    await page.keyboard.press('ArrowRight');
    const ahead = await statusUntil(page, '10 s ahead', (s) => s.seconds >= before.seconds + 9.5);
    // Left goes back from a pause, which the seek keeps: where it lands does not hang on how late
    // the key comes while the replay plays at x2.
    await page.keyboard.press('Space');
    const from = await statusUntil(page, 'the replay paused again', (s) => /PAUSED/.test(s.text));
    await page.keyboard.press('ArrowLeft');
    const back = await statusUntil(page, '10 s back', (s) => s.seconds <= from.seconds - 9);
    console.log(`ok: Right went from ${before.seconds} to ${ahead.seconds} s and Left from ${from.seconds} back to ${back.seconds} s`);

    const fits = await page.evaluate(() => {
      const line = document.getElementById('replay-status');
      return line.scrollWidth <= line.clientWidth && line.getClientRects().length === 1 &&
             line.getBoundingClientRect().height < 40;
    });
    if (!fits) fail(`the status line does not fit the page: ${(await status(page)).text}`);

    await page.keyboard.press('Escape');
    await pollUntil('the page saying the game ended', () => page.evaluate(() => !document.getElementById('ended').hidden));
    const lines = await page.evaluate(() => document.getElementById('lines').textContent);
    if (!/replay stopped/.test(lines)) fail(`Esc ended the replay with ${lines}`);
    console.log('ok: Esc stopped the replay; the status line fits the page on one row');
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => {
  fs.rmSync(work, {recursive: true, force: true});
  console.log('ok: a replay in the page is steered as on the desktop');
}, (error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
