// The page in headless Chromium, played as a person plays it: the title and help pages cell for cell
// from the canvas, level 1 walked with held arrow keys to its level-complete figures, level 2 lost
// to poison down to game over, a name typed, then after a reload the score file's 360 bytes in
// IndexedDB and the high-score screen; Esc ends the game and the page says so. No console warnings.
// Recordings: the game just played, saved by the page's button, verifies with the native game at
// the same score; a native recording replayed in the page shows the native replay's level-complete
// screen cell for cell; hostile recordings get the native game's own message and the page goes on.
// Usage: node page_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR GAME (NODE_PATH finding puppeteer-core)
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [site, tools, source, game] = process.argv.slice(2);
const {serve} = require(path.join(source, 'web', 'serve.cjs'));
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-browser-'));
// Level 1 of this seed has one of the shortest ways through: about 100 steps.
const SEED = 1366;
const FILE = '/home/web_user/.local/share/Kelvaran/Scores.dat';
const GAME = path.resolve(game);
const RECORDINGS = path.join(source, 'tests', 'data', 'recordings');

const {fail, run, pollUntil, screenShows, golden, expectScreen, readBoard, walkTo, figure} =
  require('./canvas_reading.cjs').reading(tools, work);

async function playLevelOne(page) {
  await page.keyboard.press('Enter');
  await screenShows(page, /L E V E L {3}1[\s\S]*Press Enter to continue/);
  await page.keyboard.press('Enter');
  const started = Date.now();
  // A poison pellet may cross the trail on the way: the same maze is walked again.
  let deaths = 0, expectedTrail, text;
  for (;;) {
    await pollUntil('the level 1 board', () => readBoard(page, 'exit'));
    expectedTrail = await walkTo(page, 'exit');
    text = await screenShows(page, /(C O M P L E T E|Y O U {3}D I E D)[\s\S]*Press Enter to continue/);
    if (text.includes('C O M P L E T E')) break;
    ++deaths;
    await page.keyboard.press('Enter');
  }
  const trail = figure(text, 'Path covered =', 2), trailPoints = figure(text, 'Path covered =', 3);
  const bonuses = figure(text, 'Bonuses eaten =', 2), bonusPoints = figure(text, 'Bonuses eaten =', 3);
  const levelScore = figure(text, 'Score for this level =', 2), total = figure(text, 'TOTAL SCORE =', 2);
  if (trail !== expectedTrail) fail(`path covered ${trail}, but the walk left ${expectedTrail} trail cells`);
  if (trailPoints !== trail * 5) fail(`trail points ${trailPoints} for ${trail} cells`);
  if (bonusPoints !== bonuses * 1000) fail(`bonus points ${bonusPoints} for ${bonuses} bonuses`);
  const clean = deaths === 0 ? 'Yes' : 'No';
  if (!text.includes(`Clean run (no deaths) x2 bonus: ${clean}`)) fail(`the clean run line should say ${clean}`);
  if (levelScore !== (trailPoints + bonusPoints) * (deaths === 0 ? 2 : 1)) fail(`level score ${levelScore}`);
  if (total !== levelScore) fail(`total ${total} after one level of ${levelScore}`);
  console.log(`ok: level 1 walked in ${((Date.now() - started) / 1000).toFixed(1)} s: ${trail} trail cells, ` +
              `${bonuses} bonuses, ${deaths} lives lost, ${total} points`);
  return total;
}

async function loseEveryLife(page) {
  await page.keyboard.press('Enter');
  await screenShows(page, /L E V E L {3}2[\s\S]*Press Enter to continue/);
  await page.keyboard.press('Enter');
  let lives = 0;
  const started = Date.now();
  for (;;) {
    await pollUntil('a level 2 board', () => readBoard(page, 'poison'));
    await walkTo(page, 'poison');
    const text = await screenShows(page, /Press Enter to continue|Enter your name:/);
    if (text.includes('Enter your name:')) break;
    if (!/Y O U {3}D I E D/.test(text)) fail(`neither a death nor game over:\n${text}`);
    ++lives;
    await page.keyboard.press('Enter');
  }
  console.log(`ok: game over after ${lives + 1} lives lost on level 2 in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

// IDBFS keeps each file as a record of the database named for its mount point.
function storedScoreFile(page, file = FILE) {
  return page.evaluate((file) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/home/web_user');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const request = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(file);
      request.onsuccess = () => {
        open.result.close();
        resolve(request.result && request.result.contents ? Array.from(request.result.contents) : null);
      };
      request.onerror = () => reject(request.error);
    };
  }), file);
}

function expectedScoreFile(score) {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  const date = `${two(now.getMonth() + 1)}-${two(now.getDate())}-${now.getFullYear()}`;
  const entry = (name, day, level, points) => {
    const bytes = Buffer.alloc(36);
    bytes.write(name, 0, 'latin1');
    bytes.write(day, 20, 'latin1');
    bytes.writeUInt16LE(level, 30);
    bytes.writeUInt32LE(points, 32);
    return bytes;
  };
  const rows = [entry('Tester', date, 1, score)];
  for (let i = 0; i < 9; i++) rows.push(entry('<EMPTY>', '01/01/1980', 0, 0));
  for (const row of rows.slice(1)) row.fill(0x20, 7, 20);
  return Buffer.concat(rows);
}

// A recording saved as a download by one of the page's buttons (a click: no keyboard needed).
async function saveRecording(page, button, kind) {
  const folder = path.join(work, 'downloads-' + kind);
  fs.mkdirSync(folder, {recursive: true});
  const session = await page.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
  await pollUntil(`the ${button} button`, () => page.evaluate((id) => !document.getElementById(id).hidden, button));
  await page.click('#' + button);
  const name = await pollUntil('the download', () => {
    const done = fs.readdirSync(folder).filter((file) => file.endsWith('.krec'));
    return done.length ? done[0] : null;
  });
  if (!new RegExp(`^kelvaran-${kind}-\\d{8}-\\d{6}\\.krec$`).test(name)) fail(`the download is named ${name}`);
  return path.join(folder, name);
}

function verifyNatively(file) {
  const verified = childProcess.spawnSync(GAME, ['--verify', file, '--json'], {encoding: 'utf8'});
  let report = {};
  try {
    report = JSON.parse(verified.stdout);
  } catch (error) {
    fail(`--verify printed no JSON: ${verified.stdout}${verified.stderr}`);
  }
  return {status: verified.status, report};
}

// A recording from parts: the magic, format 1, the header chunk, then chunks of the given payloads.
function recordingOf(payloads, magic = 'KELVREC\x1a') {
  const chunk = (payload) => {
    const crc = Buffer.alloc(4);
    crc.writeUInt32LE(zlib.crc32(payload));
    const length = [];
    for (let n = payload.length; ; n >>= 7) {
      if (n < 0x80) {
        length.push(n);
        break;
      }
      length.push((n & 0x7F) | 0x80);
    }
    return Buffer.concat([Buffer.from(length), payload, crc]);
  };
  const header = Buffer.from([2, 4, ...Buffer.from('test')]);
  return Buffer.concat([Buffer.from(magic, 'latin1'), Buffer.from([1]), chunk(header), ...payloads.map(chunk)]);
}

// Recordings no game should play, and the site that serves them beside the page.
function hostileSite() {
  const folder = path.join(work, 'site');
  fs.mkdirSync(folder);
  for (const file of fs.readdirSync(site)) fs.symlinkSync(path.join(site, file), path.join(folder, file));
  fs.copyFileSync(path.join(RECORDINGS, 'whole-game.krec'), path.join(folder, 'whole-game.krec'));
  const whole = fs.readFileSync(path.join(RECORDINGS, 'whole-game.krec'));
  const flipped = Buffer.from(whole);
  flipped[Math.floor(flipped.length / 2)] ^= 0x20;
  // 300 KiB of zeros deflate to a few hundred bytes, past a chunk's 256 KiB.
  const bomb = zlib.deflateRawSync(Buffer.alloc(300 << 10), {level: 9, finishFlush: zlib.constants.Z_SYNC_FLUSH});
  const files = {
    'truncated.krec': whole.subarray(0, Math.floor(whole.length / 3)),
    'flipped.krec': flipped,
    'bomb.krec': recordingOf([bomb]),
    'magic.krec': recordingOf([], 'KELVREC\x1b'),
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  return {folder, names: Object.keys(files)};
}

// What the native game says of a recording, run where it lies so that the names read the same.
function nativeLines(folder, name) {
  const verified = childProcess.spawnSync(GAME, ['--verify', name], {cwd: folder, encoding: 'utf8'});
  return (verified.stdout + verified.stderr).split('\n').filter((line) => line.startsWith('kelvaran: '));
}

async function endedLines(page) {
  await pollUntil('the page saying the game ended', () => page.evaluate(() => !document.getElementById('ended').hidden));
  return page.evaluate(() => document.getElementById('lines').textContent.split('\n'));
}

async function replays(browser, title) {
  const {folder, names} = hostileSite();
  const server = await serve(folder);
  const address = `http://127.0.0.1:${server.address().port}/`;
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 768});
    const want = path.join(work, 'level-complete.ppm');
    const native = run('replay_screen', [path.join(RECORDINGS, 'whole-game.krec'), '--ppm', want, 'C O M P L E T E',
                                         'Press Enter to continue']);
    if (native.status !== 0) fail(`replay_screen: ${native.stderr}`);
    await page.goto(`${address}?replay=whole-game.krec&speed=2`);
    // The status line is the page's own, over the picture's foot: the canvas compared next never holds it.
    await pollUntil('the replay status line', () => page.evaluate(() => {
      const status = document.getElementById('replay-status');
      return !status.hidden && /x2 .*game 1/.test(status.textContent);
    }));
    await expectScreen(page, {name: 'replayed level-complete', ppm: want, text: native.stdout});
    const summary = nativeLines(folder, 'whole-game.krec')[0].replace(/ in [0-9.]+ s$/, '');
    const lines = await endedLines(page);
    if (!lines.some((line) => line.startsWith(summary))) fail(`the replay ends with ${lines}, not ${summary}`);
    console.log('ok: a native recording replayed in the page, its level complete cell for cell');

    // Steered: a seek back runs the game again from its start, on to the same end; Esc stops it.
    const replayShows = (pattern) => pollUntil(`the replay status showing ${pattern}`, () => page.evaluate(
      (source) => new RegExp(source).test(document.getElementById('replay-status').textContent), pattern.source));
    await page.goto(`${address}?replay=whole-game.krec&speed=8`);
    await replayShows(/level 2/);
    await page.keyboard.press('ArrowLeft');
    await replayShows(/level 1/);
    const rewound = await endedLines(page);
    if (!rewound.some((line) => line.startsWith(summary))) fail(`after a seek back the replay ends with ${rewound}`);
    await page.goto(`${address}?replay=whole-game.krec&speed=2`);
    await replayShows(/game 1/);
    await page.keyboard.press('Escape');
    const stopped = await endedLines(page);
    if (!stopped.includes('kelvaran: replay stopped')) fail(`Esc in a replay ends with ${stopped}`);
    console.log('ok: a replay in the page seeks back to its start and plays on to its end; Esc stops it');

    for (const name of names) {
      // A recording cut short replays up to its cut: fast, and its summary's timing is the player's own.
      await page.goto(`${address}?replay=${name}&speed=16`);
      const untimed = (lines) => lines.map((line) => line.replace(/ in [0-9.]+ s$/, ''));
      const said = untimed(await endedLines(page)), wanted = untimed(nativeLines(folder, name));
      if (!wanted.length || said.join('\n') !== wanted.join('\n'))
        fail(`${name}: the page says\n${said.join('\n')}\nwhere the native game says\n${wanted.join('\n')}`);
      console.log(`ok: ${name}: ${said[0]}`);
    }
    // ?record keeps the whole visit, end mark and all once the game has ended.
    await page.goto(`${address}?record&seed=${SEED}`);
    await expectScreen(page, title);
    await page.keyboard.press('Escape');
    await endedLines(page);
    const visit = verifyNatively(await saveRecording(page, 'save-visit', 'visit'));
    if (visit.status !== 0 || visit.report.result !== 'as_recorded' || visit.report.seed !== String(SEED))
      fail(`the visit's recording does not verify natively: ${JSON.stringify(visit.report)}`);
    console.log('ok: a visit recorded with ?record verifies natively');
    // The page still plays: its button starts a game again, at the title, in a fresh page (the old
    // one's canvas still shows the title the visit ended on).
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await expectScreen(page, title);
    // A file dropped on the page is replayed as a fetched one is.
    const dropped = fs.readFileSync(path.join(folder, 'flipped.krec')).toString('base64');
    // The page reads the file, then replays it in a fresh page: wait for that one, not the old.
    const fresh = page.waitForNavigation();
    await page.evaluate((data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'flipped.krec'));
      dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, dropped);
    await fresh;
    const said = await endedLines(page);
    if (said.join('\n') !== nativeLines(folder, 'flipped.krec').join('\n')) fail(`a dropped file: ${said}`);
    console.log('ok: a recording dropped on the page gets the same message; the page went on playing');
    await page.close();
  } finally {
    server.close();
  }
}

run_browser_test({site, work, passed: 'the page plays'}, async (browser, address) => {
  const title = golden('title', []), help = golden('help', ['F1']);
  const complaints = [];
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) complaints.push(message.text());
  });
  page.on('pageerror', (error) => complaints.push(error.message));
  await page.goto(`${address}?seed=${SEED}`);
  if ((await page.title()) !== 'Kelvaran') fail(`the page is titled ${await page.title()}`);
  await expectScreen(page, title);
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('canvas'), picture = canvas.getBoundingClientRect();
    const over = [...document.querySelectorAll('#scores-tools button')].some((button) => {
      const r = button.getBoundingClientRect();
      return r.left < picture.right && r.right > picture.left && r.top < picture.bottom && r.bottom > picture.top;
    });
    return {width: canvas.width, height: canvas.height, css: canvas.style.width, focused: document.activeElement === canvas,
            over};
  });
  // 1024x768 has the picture's own shape, so it gives up a strip at the top for the scores'
  // buttons: the picture is 736 high, at no whole multiple.
  if (layout.width !== 800 || layout.height !== 600 || layout.css !== '981px' || !layout.focused || layout.over)
    fail(`the canvas is ${JSON.stringify(layout)}`);
  // Listening after the game does, this sees whether the game kept the page from acting on a key.
  await page.evaluate(() => {
    window.prevented = {};
    addEventListener('keydown', (e) => (window.prevented[e.code] = e.defaultPrevented));
  });
  for (const key of ['Space', 'Tab', 'Backspace']) await page.keyboard.press(key);
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await pollUntil('full screen after Alt+Enter', () => page.evaluate(() => document.fullscreenElement !== null));
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await pollUntil('full screen left after Alt+Enter', () => page.evaluate(() => document.fullscreenElement === null));
  // Neither Alt+Enter nor the keys the title ignores reached the game as Enter or anything else.
  await expectScreen(page, title);
  console.log('ok: Alt+Enter switched full screen on and off');
  await page.keyboard.press('F1');
  await expectScreen(page, help);
  await page.keyboard.press('Escape');
  await expectScreen(page, title);

  const score = await playLevelOne(page);
  await loseEveryLife(page);
  const text = await screenShows(page, /Enter your name:/);
  if (!text.includes(`FINAL SCORE = ${score} `)) fail(`the final score is not ${score}`);
  await page.keyboard.type('Tester', {delay: 30});
  await page.keyboard.press('Enter');
  await expectScreen(page, title);
  console.log('ok: name entered');
  const saved = await saveRecording(page, 'save-game', 'last-game');
  const verified = verifyNatively(saved);
  if (verified.status !== 0 || verified.report.result !== 'as_recorded' || verified.report.last_score !== score)
    fail(`the page's last game does not verify natively at ${score}: ${JSON.stringify(verified.report)}`);
  console.log(`ok: the last game saved from the page (${fs.statSync(saved).size} bytes) verifies natively, ` +
              `${score} points in ${verified.report.played_seconds.toFixed(1)} s`);
  const prevented = await page.evaluate(() => window.prevented);
  for (const code of ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Tab', 'Backspace', 'F1', 'Enter'])
    if (code in prevented && !prevented[code]) fail(`the page acted on ${code} itself`);
  for (const code of ['Space', 'Tab', 'Backspace', 'F1', 'Enter', 'KeyT'])
    if (!(code in prevented)) fail(`${code} was never pressed`);

  await page.reload();
  await expectScreen(page, title);
  const stored = await storedScoreFile(page);
  if (!stored) fail(`no ${FILE} in IndexedDB after a reload`);
  const want = expectedScoreFile(score);
  if (Buffer.compare(Buffer.from(stored), want) !== 0)
    fail(`the stored score file is not the expected 360 bytes:\n${Buffer.from(stored).toString('latin1')}`);
  console.log(`ok: score file, ${stored.length} bytes as expected, after a reload`);
  await page.keyboard.press('h');
  const table = await screenShows(page, /Tester/);
  if (!table.split('\n').some((line) => line.includes('Tester') && line.includes(` ${score}`)))
    fail(`the high-score screen does not show ${score} for Tester`);
  console.log('ok: high-score screen after a reload');
  await page.keyboard.press('Escape');
  await expectScreen(page, title);

  // The options screen: a palette chosen there is kept in the browser's storage; one in the query
  // wins for that load only; the page offers no window size.
  await page.keyboard.press('o');
  const offered = await screenShows(page, /Board colours\.+classic/);
  if (!/Window size\.+desktop only/.test(offered)) fail(`the page offers a window size:\n${offered}`);
  await page.keyboard.press('ArrowRight');
  await screenShows(page, /Board colours\.+deutan/);
  await page.keyboard.press('Escape');
  await expectScreen(page, title);
  const optionsFile = '/home/web_user/.config/kelvaran/options';
  await pollUntil('the options in IndexedDB', async () => {
    const kept = await storedScoreFile(page, optionsFile);
    return kept && Buffer.from(kept).toString('latin1').includes('palette = deutan\n');
  });
  for (const [query, shown] of [['&palette=protan', 'protan'], ['', 'deutan']]) {
    await page.goto(`${address}?seed=${SEED}${query}`);
    await expectScreen(page, title);
    await page.keyboard.press('o');
    await screenShows(page, new RegExp(`Board colours\\.+${shown}`));
    await page.keyboard.press('Escape');
    await expectScreen(page, title);
  }
  console.log('ok: the options screen remembers the palette; the query wins for its load');
  await page.keyboard.press('Escape');
  await pollUntil('the page saying the game ended',
                  () => page.evaluate(() => !document.getElementById('ended').hidden));
  console.log('ok: Esc ended the game and the page says so');
  if (complaints.length) fail(`the console complained:\n${complaints.join('\n')}`);
  await replays(browser, title);
});
