// The page served by the real kelvaran-server on a loopback port, in headless Chromium: D on the
// title asks the board name once, Esc on the start screen spends nothing, the page takes the day's
// ticket from the server that served it, Esc in the game asks first (N plays on, Y leaves), sends
// its recording and shows the rank, and the run is on /api/board; the next D remembers the name
// and says the run is practice. Against a server that never answers, Esc stops the wait and goes
// no further.
// Usage: node daily_test.cjs SITE_DIR TOOLS_DIR SERVER_BINARY (NODE_PATH finding puppeteer-core)
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const {launch_chromium} = require('./chromium.cjs');

const [site, tools, serverBinary] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-daily-'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(message) {
  throw new Error(message);
}

// The server on a port it picks; resolves with its address once it says where it listens.
function startServer() {
  const server = childProcess.spawn(serverBinary, ['--listen', '127.0.0.1:0', '--data', path.join(work, 'data'),
                                                   '--web', site, '--rate', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = seen.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (found) resolve({server, address: found[1]});
    });
    server.on('exit', (code) => reject(new Error(`the server ended with status ${code}: ${seen}`)));
  });
}

// The canvas as a binary PPM, read from its pixels, and the text the screen tool reads in it.
async function screenText(page) {
  const rgb = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let out = '';
    for (let i = 0; i < rgba.length; i += 4) out += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(out);
  });
  const file = path.join(work, 'screen.ppm');
  fs.writeFileSync(file, Buffer.concat([Buffer.from('P6\n800 600\n255\n'), Buffer.from(rgb, 'base64')]));
  const decoded = childProcess.spawnSync(path.join(tools, 'screen_decode'), [file], {encoding: 'utf8'});
  return decoded.status === 0 ? decoded.stdout : '';
}

async function screenShows(page, pattern, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const text = await screenText(page);
    if (pattern.test(text)) return text;
    if (Date.now() > deadline) fail(`timed out waiting for a screen showing ${pattern}; it shows:\n${text}`);
    await sleep(100);
  }
}

async function main() {
  const {server, address} = await startServer();
  const browser = await launch_chromium();
  try {
    const page = await browser.newPage();
    await page.goto(`${address}/`);
    await screenShows(page, /ENTER\.+Play/);
    await page.keyboard.press('d');
    await screenShows(page, /Your name on the board:/);
    await page.keyboard.type('Tester', {delay: 30});
    await page.keyboard.press('Enter');
    await screenShows(page, /Press Enter to start, or Esc for the title\./);
    await page.keyboard.press('Escape');
    await screenShows(page, /ENTER\.+Play/);
    await page.keyboard.press('d');
    await screenShows(page, /Press Enter to start, or Esc for the title\./);
    await page.keyboard.press('Enter');
    await screenShows(page, /L E V E L[\s\S]*your ranked run of the day/);
    console.log('ok: the page took a ranked ticket from the server that served it, at the Enter that starts the game');
    // Esc in the first attempt asks first: N plays on, Y ends the game; what follows is the upload's answer.
    await page.keyboard.press('Enter');
    await sleep(500);
    for (const answer of ['n', 'y']) {
      await page.keyboard.down('Escape');
      await sleep(300);
      await page.keyboard.up('Escape');
      await screenShows(page, /Leave the ranked run\? It goes on the board as it stands\. Y\/N/);
      await page.keyboard.press(answer);
    }
    console.log('ok: Esc in the ranked game asked first');
    const result = await screenShows(page, /Press Enter to continue/);
    if (!/ranked number 1 on the day's board/.test(result)) fail(`the page did not say the run was ranked:\n${result}`);
    const date = result.match(/board\/(\d{4}-\d\d-\d\d)/);
    if (!date) fail(`no link to the day's board:\n${result}`);
    const board = await (await fetch(`${address}/api/board?date=${date[1]}`)).json();
    if (board.entries.length !== 1 || board.entries[0].name !== 'Tester' || board.entries[0].score !== 0)
      fail(`the day's board is ${JSON.stringify(board)}`);
    console.log('ok: the page sent its recording, ranked first on the day\'s board with the score it showed');
    await page.keyboard.press('Enter');
    const shown = await screenShows(page, /T H E   D A Y ' S   B O A R D[\s\S]*(Your place|cannot be had)/);
    if (!/Your place: 1st of 1, level 1, 0 points\./.test(shown)) fail(`the board screen showed:\n${shown}`);
    const share = await page.$eval('#share', (button) => !button.hidden);
    if (!share) fail('the page did not offer the line to share');
    console.log('ok: after the game the board screen showed the player\'s place, and the page offers the result');
    await page.keyboard.press('Escape');
    await screenShows(page, /ENTER\.+Play/);
    await page.keyboard.press('d');
    await screenShows(page, /Press Enter to start/);
    await page.keyboard.press('Enter');
    await screenShows(page, /A practice run/);
    console.log('ok: the second daily of the day is practice, and the name was not asked again');
    // Left as it stands, so that no kept run waits for the next visit.
    await page.keyboard.press('Enter');
    await sleep(500);
    await page.keyboard.down('Escape');
    await sleep(300);
    await page.keyboard.up('Escape');
    await screenShows(page, /Leave the practice run\? It is sent as it stands\. Y\/N/);
    await page.keyboard.press('y');
    await screenShows(page, /a practice run, not ranked/);
    await page.keyboard.press('Enter');
    // The day's board follows every daily game, the practice one too.
    await screenShows(page, /T H E   D A Y ' S   B O A R D/);
    await page.keyboard.press('Escape');
    await screenShows(page, /ENTER\.+Play/);

    // One player on the page and a desktop: the page's code taken by a desktop client (the API as
    // the desktop speaks it), then the desktop's code typed into the page.
    await page.goto(`${address}/`);
    await screenShows(page, /ENTER\.+Play/);
    await page.keyboard.press('o');
    await screenShows(page, /O     P     T     I/);
    await page.keyboard.press('d');
    const code = (await screenShows(page, /It works once/)).match(/\b([A-Z0-9]{4}-[A-Z0-9]{4})\b/);
    if (!code) fail('the page showed no code');
    const post = (path, token, body) => fetch(`${address}${path}`, {
      method: 'POST', body: JSON.stringify(body),
      headers: Object.assign({'Content-Type': 'application/json'}, token ? {Authorization: `Bearer ${token}`} : {}),
    }).then((answer) => answer.json());
    const desktop = await post('/api/players/join', '', {code: code[1]});
    if (desktop.name !== 'Tester') fail(`the page's code gave ${JSON.stringify(desktop)}`);
    const places = await (await fetch(`${address}/api/places`, {headers: {Authorization: `Bearer ${desktop.player}`}})).json();
    if (!places.me || places.me.rank !== 1) fail(`the desktop is not the page's player: ${JSON.stringify(places)}`);
    const back = await post('/api/players/code', desktop.player, {});
    await page.keyboard.press('e');
    await screenShows(page, /Type the code the other device shows/);
    await page.keyboard.type(back.code, {delay: 30});
    await page.keyboard.press('Enter');
    await screenShows(page, /This device now plays as Tester\./);
    await page.keyboard.press('Escape');
    await screenShows(page, /O     P     T     I/);
    await page.keyboard.press('Escape');
    await screenShows(page, /ENTER\.+Play/);
    await page.keyboard.press('b');
    await screenShows(page, /Your place: 1st of 1/);
    console.log('ok: the page\'s code made a desktop the same player, and the desktop\'s code the page');

    const silent = net.createServer(() => {});
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    try {
      await page.goto(`${address}/?server=http://127.0.0.1:${silent.address().port}`);
      await screenShows(page, /ENTER\.+Play/);
      await page.keyboard.press('d');
      await screenShows(page, /Press Enter to start/);
      await page.keyboard.press('Enter');
      await screenShows(page, /Asking http:\/\/127\.0\.0\.1:\d+ for today's maze[\s\S]*Esc stops waiting\./);
      await page.keyboard.press('Escape');
      await screenShows(page, /you stopped waiting for the server/);
      await sleep(500);
      if (!/Press Enter for a normal game/.test(await screenText(page))) fail('the Esc that stopped the wait went on');
      console.log('ok: Esc stopped the wait on a server that never answers, and went no further');
    } finally {
      silent.close();
    }
  } finally {
    await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().then(() => console.log('ok: the daily maze in the page'), (error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
