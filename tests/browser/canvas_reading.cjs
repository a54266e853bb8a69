// What the browser tests read from the page: the canvas's backing store decoded with the same
// tools the real-window tests use (its text, the board and the way to a target), and the walk
// along that way, by keys or by drags. reading(TOOLS_DIR, WORK_DIR) gives the functions.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TIMEOUT_MS = 30000;

function reading(tools, work) {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function fail(message) {
    throw new Error(message);
  }

  function run(tool, args) {
    return childProcess.spawnSync(path.join(tools, tool), args, {encoding: 'utf8'});
  }

  function holdKey(page) {
    return async (dir, ms) => {
      await page.keyboard.down('Arrow' + dir);
      await sleep(ms);
      await page.keyboard.up('Arrow' + dir);
    };
  }

  // A reading taken as the page's document is being replaced fails with its context: the next
  // reading asks the new document.
  async function pollUntil(what, test, timeout = TIMEOUT_MS) {
    const deadline = Date.now() + timeout;
    for (;;) {
      let result = null;
      try {
        result = await test();
      } catch (error) {
        if (!/Execution context was destroyed/.test(error.message)) throw error;
      }
      if (result) return result;
      if (Date.now() > deadline) fail(`timed out waiting for ${what}`);
      await sleep(100);
    }
  }

  // The RGB pixels of an 8-bit, non-interlaced PNG as the canvas encodes itself.
  function decodePng(png) {
    let at = 8, width = 0, height = 0, channels = 0;
    const data = [];
    while (at < png.length) {
      const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
      const body = png.subarray(at + 8, at + 8 + length);
      if (type === 'IHDR') {
        width = body.readUInt32BE(0);
        height = body.readUInt32BE(4);
        channels = {2: 3, 6: 4}[body[9]];
        if (body[8] !== 8 || !channels || body[12] !== 0) fail('the canvas PNG is not 8-bit RGB(A)');
      } else if (type === 'IDAT') {
        data.push(body);
      }
      at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
    const rows = Buffer.alloc(stride * height), rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y++) {
      const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      const out = rows.subarray(y * stride, (y + 1) * stride), up = y ? rows.subarray((y - 1) * stride, y * stride) : null;
      for (let i = 0; i < stride; i++) {
        const left = i >= channels ? out[i - channels] : 0, above = up ? up[i] : 0;
        const corner = up && i >= channels ? up[i - channels] : 0;
        let predicted = 0;
        if (filter === 1) predicted = left;
        else if (filter === 2) predicted = above;
        else if (filter === 3) predicted = (left + above) >> 1;
        else if (filter === 4) {
          const p = left + above - corner, pa = Math.abs(p - left), pb = Math.abs(p - above), pc = Math.abs(p - corner);
          predicted = pa <= pb && pa <= pc ? left : pb <= pc ? above : corner;
        }
        out[i] = (line[i] + predicted) & 0xFF;
      }
    }
    for (let i = 0, j = 0; i < rows.length; i += channels) {
      rgb[j++] = rows[i];
      rgb[j++] = rows[i + 1];
      rgb[j++] = rows[i + 2];
    }
    return {width, height, rgb};
  }

  // The canvas's 800x600 backing store as a binary PPM, the form the screen tools read; null while
  // a new document has no canvas yet (a reading taken as the page is replaced).
  async function shot(page, name) {
    const url = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return canvas ? canvas.toDataURL('image/png') : null;
    });
    if (!url) return null;
    const {width, height, rgb} = decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    const file = path.join(work, name + '.ppm');
    fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), rgb]));
    return file;
  }

  // The decoded text of the canvas.
  async function screenText(page) {
    const file = await shot(page, 'seen');
    const decoded = file ? run('screen_decode', [file]) : {status: 1};
    return decoded.status === 0 ? decoded.stdout : '';
  }

  // A screen that never comes says what was shown instead.
  async function screenShows(page, pattern) {
    let text = '';
    try {
      return await pollUntil(`a screen showing ${pattern}`, async () => {
        text = await screenText(page);
        return pattern.test(text) ? text : null;
      });
    } catch (error) {
      if (text) error.message += `; the screen shows:\n${text}`;
      throw error;
    }
  }

  // The headless rendering of the screen these keys lead to, as text and pixels.
  function golden(name, keys) {
    const ppm = path.join(work, name + '-golden.ppm');
    const rendered = run('render_screen', ['--ppm', ppm, ...keys]);
    if (rendered.status !== 0) fail(`render_screen ${name}: ${rendered.stderr}`);
    return {name, ppm, text: rendered.stdout};
  }

  async function expectScreen(page, want) {
    let last = {};
    try {
      await pollUntil(`the ${want.name} screen`, async () => {
        const file = await shot(page, 'screen');
        if (!file) return false;
        const decoded = run('screen_decode', [file, '--against', want.ppm]);
        last = decoded;
        return decoded.status === 0 && / misread 0$/m.test(decoded.stderr) && decoded.stdout === want.text;
      });
    } catch (error) {
      console.error(last.stderr);
      const got = (last.stdout || '').split('\n'), wanted = want.text.split('\n');
      wanted.forEach((line, i) => {
        if (line !== got[i]) console.error(`want ${line}\ngot  ${got[i]}`);
      });
      throw error;
    }
    console.log(`ok: ${want.name} screen, cell for cell`);
  }

  // The board read from the canvas: player, trail and the first run of a shortest way to the target.
  // null when no board is shown; {unreadable} while a pellet covers the player or no way leads there.
  async function readBoard(page, target) {
    const file = await shot(page, 'board');
    if (!file) return {unreadable: 'no canvas yet'};
    const routed = run('board_route', [file, target]);
    if (routed.status === 5) return null;
    if (routed.status !== 0) return {unreadable: routed.stdout + routed.stderr};
    const board = {};
    for (const line of routed.stdout.split('\n')) {
      const [key, ...values] = line.split(' ');
      if (key) board[key] = values.map((v) => (/^-?\d+$/.test(v) ? Number(v) : v));
    }
    return board;
  }

  // Holds the arrow keys (or what hold(direction, ms) holds: a drag) along a shortest way, one
  // straight run at a time, until the board goes away. Checks every reading of the player's square
  // against the run just held. Returns the trail the level-complete screen must count when the
  // target was the exit.
  async function walkTo(page, target, hold = holdKey(page)) {
    let last = null, expectedTrail = null, unreadable = 0;
    for (;;) {
      const board = await readBoard(page, target);
      if (!board) return expectedTrail;
      if (board.unreadable) {
        if (++unreadable > 300) fail(`the board stays unreadable: ${board.unreadable}`);
        await sleep(100);
        continue;
      }
      unreadable = 0;
      const [x, y] = board.player;
      if (last) {
        const dx = x - last.x, dy = y - last.y;
        const along = {Left: [-dx, dy], Right: [dx, dy], Up: [-dy, dx], Down: [dy, dx]}[last.dir];
        if (along[1] !== 0 || along[0] < 0 || along[0] > last.steps + 2)
          fail(`the player went from ${last.x},${last.y} to ${x},${y} holding ${last.dir} for ${last.steps} steps`);
      }
      const [dir, steps] = board.run;
      if (target === 'exit' && board.remaining[0] === 1) expectedTrail = board.trail[0] + board.new[0];
      last = {x, y, dir, steps};
      await hold(dir, steps * 100);
      await comeToRest(page, target);
    }
  }

  // On a loaded machine the page may take the end of a hold a movement step late, and that step
  // then lands after the next reading: the next run is planned once two readings agree.
  async function comeToRest(page, target) {
    let before = null;
    for (let i = 0; i < 20; i++) {
      await sleep(150);
      const board = await readBoard(page, target);
      if (!board || board.unreadable) return;
      const at = board.player.join();
      if (at === before) return;
      before = at;
    }
  }

  // The Nth number on the row holding the text (the row number being the first).
  function figure(text, label, n) {
    const row = text.split('\n').find((line) => line.includes(label));
    if (!row) fail(`no row with ${label}`);
    return Number(row.split('|')[1].match(/\d+/g)[n - 2]);
  }

  return {sleep, fail, run, pollUntil, shot, screenText, screenShows, golden, expectScreen, readBoard, walkTo, figure};
}

// A finger pressed on the middle of the picture, dragged a little in the direction (Left, Right,
// Up, Down), held there for ms, then lifted: the page's held arrow.
function dragHold(page) {
  return async (dir, ms) => {
    const {x, y} = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    });
    const [dx, dy] = {Left: [-1, 0], Right: [1, 0], Up: [0, -1], Down: [0, 1]}[dir];
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 3; i++) await page.touchscreen.touchMove(x + dx * 10 * i, y + dy * 10 * i);
    await new Promise((resolve) => setTimeout(resolve, ms));
    await page.touchscreen.touchEnd();
  };
}

module.exports = {reading, dragHold};
