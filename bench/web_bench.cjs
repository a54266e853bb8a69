// The browser half of bench/web_bench.sh. Usage: node web_bench.cjs SITE_DIR SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [site, source] = process.argv.slice(2);
const {serve} = require(path.join(source, 'web', 'serve.cjs'));
const {launch_chromium} = require(path.join(source, 'tests', 'browser', 'chromium.cjs'));
const {dragHold} = require(path.join(source, 'tests', 'browser', 'canvas_reading.cjs'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const HZ = 100;  // USER_HZ: /proc's clock ticks on Linux

// Clock ticks used so far by each of the browser's processes, with its kind (renderer, GPU,
// browser, ...).
function ticksByProcess(root) {
  const processes = {};
  const visit = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const kind = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      processes[pid] = {kind, ticks: Number(fields[11]) + Number(fields[12])};
      for (const task of fs.readdirSync(`/proc/${pid}/task`))
        for (const child of fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' '))
          if (child.trim()) visit(child.trim());
    } catch (error) {
      // A process that ended meanwhile.
    }
  };
  visit(root);
  return processes;
}

// CPU % of one core by kind over the seconds. Each process counts from its own earlier reading, so
// one that ended meanwhile (a page's renderer after a navigation) takes nothing away.
async function cpuByKind(pid, seconds) {
  const before = ticksByProcess(pid);
  await sleep(seconds * 1000);
  const after = ticksByProcess(pid), kinds = {};
  for (const [id, {kind, ticks}] of Object.entries(after))
    kinds[kind] = (kinds[kind] || 0) + (ticks - (before[id] ? before[id].ticks : 0)) * 100 / HZ / seconds;
  return kinds;
}

// CPU % of one core over the seconds, in all and by kind of process.
async function cpuSplit(pid, seconds) {
  const kinds = await cpuByKind(pid, seconds), parts = [];
  let all = 0;
  for (const [kind, used] of Object.entries(kinds)) {
    all += used;
    if (used > 0) parts.push(`${kind} ${used.toFixed(1)}`);
  }
  return `${all.toFixed(1)} % of one core (${parts.join(', ')})`;
}

async function cpuPercent(pid, seconds) {
  const kinds = await cpuByKind(pid, seconds);
  return Object.values(kinds).reduce((a, b) => a + b, 0).toFixed(1);
}

// Records when each key went down and when each frame was drawn, on the page's own clock.
function instrument() {
  window.bench = {keys: [], frames: [], touches: [], puts: null};
  // The rectangles the page puts on its canvas, with their times, while bench.puts is a list.
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, left, top, width, height) {
    // A frame's rectangles share its number: the page counts the frame once they are put.
    if (window.bench.puts && this.canvas.id === 'canvas')
      window.bench.puts.push([window.bench.frames.length, performance.now(), left, top, width, height]);
    return put.apply(this, arguments);
  };
  window.Module = {onFrame: () => window.bench.frames.push(performance.now())};
  addEventListener('keydown', (e) => window.bench.keys.push(e.timeStamp), true);
  addEventListener('pointerdown', (e) => window.bench.touches.push(e.timeStamp), true);
  addEventListener('pointermove', (e) => window.bench.touches.push(e.timeStamp), true);
  window.bench.touches = [];
}

// Walks to and fro for the seconds: the arrows held by hold(direction, ms), a second each way.
async function walkAndMeasure(pid, seconds, hold) {
  const measured = cpuSplit(pid, seconds);
  const until = Date.now() + seconds * 1000;
  for (let i = 0; Date.now() < until; i++) await hold(['Right', 'Down', 'Left', 'Up'][i % 4], 1000);
  return measured;
}

function keyHold(page) {
  return async (dir, ms) => {
    await page.keyboard.down('Arrow' + dir);
    await sleep(ms);
    await page.keyboard.up('Arrow' + dir);
  };
}

// The phone's half: touch on the page's buttons to the frame, against keys; CPU walking by drags
// and by keys on the same touch screen.
async function touchFigures(browser, address) {
  const page = await browser.newPage();
  await page.setViewport({width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true});
  await page.evaluateOnNewDocument(instrument);
  await page.goto(address);
  await page.waitForFunction(() => window.bench.frames.length > 0);
  await sleep(500);
  const button = (label) => page.evaluate((label) => {
    const b = [...document.querySelectorAll('#controls button')].find((b) => !b.hidden && b.textContent === label);
    const r = b.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, label);
  for (const [name, press] of [
    ['key', (i) => page.keyboard.press(i % 2 ? 'Escape' : 'F1')],
    ['touch', async (i) => {
      const at = await button(i % 2 ? 'Esc' : 'F1 Help');
      await page.touchscreen.tap(at.x, at.y);
    }]]) {
    // For touch also from the key the page makes of it: the browser's own touch handling apart.
    const latencies = [], fromKey = [];
    for (let i = 0; i < 20; i++) {
      await page.evaluate(() => (window.bench.keys = [], window.bench.touches = [], window.bench.frames = []));
      await press(i);
      await page.waitForFunction(() => window.bench.frames.length > 0);
      const {frame, key, touch} = await page.evaluate(
        () => ({frame: window.bench.frames[0], key: window.bench.keys[0], touch: window.bench.touches[0]}));
      latencies.push(frame - (name === 'touch' ? touch : key));
      fromKey.push(frame - key);
      await sleep(150);
    }
    console.log(`${name} to frame (F1 and Esc at the title, touch screen, 20): median ${median(latencies).toFixed(1)} ms, ` +
                `max ${Math.max(...latencies).toFixed(1)} ms` +
                (name === 'touch' ? `; from the key it makes: median ${median(fromKey).toFixed(1)} ms` : ''));
  }
  await page.keyboard.press('Enter');
  await sleep(500);
  await page.keyboard.press('Enter');
  await sleep(1000);
  // How long a drag takes to become the arrow the game reads: the move's event to its key.
  const delays = [];
  for (let i = 0; i < 10; i++) {
    await page.evaluate(() => (window.bench.keys = [], window.bench.touches = []));
    await dragHold(page)(['Right', 'Left'][i % 2], 150);
    delays.push(await page.evaluate(() => window.bench.keys[0] - window.bench.touches[2]));
  }
  console.log(`drag to held arrow (10): median ${median(delays).toFixed(2)} ms, max ${Math.max(...delays).toFixed(2)} ms`);
  const pid = browser.process().pid;
  console.log(`CPU, walking by keys on the touch screen (10 s): ${await walkAndMeasure(pid, 10, keyHold(page))}`);
  console.log(`CPU, walking by drags (10 s): ${await walkAndMeasure(pid, 10, dragHold(page))}`);
  await page.close();
}

// Key press to frame at the title, F1 and Esc in turn: the median of 20.
async function titleLatency(page) {
  const latencies = [];
  for (let i = 0; i < 20; i++) {
    await page.evaluate(() => (window.bench.keys = [], window.bench.frames = []));
    await page.keyboard.press(i % 2 ? 'Escape' : 'F1');
    await page.waitForFunction(() => window.bench.frames.length > 0);
    latencies.push(await page.evaluate(() => window.bench.frames[0] - window.bench.keys[0]));
    await sleep(150);
  }
  return median(latencies);
}

// The journal's share of a walk: the page's time inside the codec (the one part of recording that
// is not a few bytes appended), and the CPU of walking with the whole visit recorded as well.
async function recordingFigures(page, pid) {
  const figures = {};
  for (const query of ['', '&record']) {
    await page.goto(page.url().replace(/&record$/, '') + query);
    await page.waitForFunction(() => window.bench.frames.length > 0);
    await page.evaluate(() => {
      const codec = Module.kelvaran.codec;
      window.bench.codec = {ms: 0, chunks: 0};
      for (const name of ['deflateFlush', 'crc32']) {
        const plain = codec[name];
        codec[name] = function () {
          const start = performance.now();
          try {
            return plain.apply(this, arguments);
          } finally {
            window.bench.codec.ms += performance.now() - start;
            if (name === 'deflateFlush') window.bench.codec.chunks++;
          }
        };
      }
    });
    const latency = await titleLatency(page);
    await page.keyboard.press('Enter');
    await sleep(500);
    await page.keyboard.press('Enter');
    await sleep(1000);
    await page.evaluate(() => (window.bench.codec = {ms: 0, chunks: 0}));
    await page.keyboard.down('ArrowRight');
    const cpu = await cpuPercent(pid, 10);
    await page.keyboard.up('ArrowRight');
    const codec = await page.evaluate(() => window.bench.codec);
    figures[query] = {latency, cpu, codec};
  }
  const plain = figures[''], visit = figures['&record'];
  console.log(`journal codec while walking (10 s, last game kept): ${plain.codec.ms.toFixed(2)} ms in ` +
              `${plain.codec.chunks} chunks, ${(plain.codec.ms / 100).toFixed(3)} % of one core`);
  console.log(`journal codec while walking (10 s, ?record as well): ${visit.codec.ms.toFixed(2)} ms in ` +
              `${visit.codec.chunks} chunks, ${(visit.codec.ms / 100).toFixed(3)} % of one core`);
  console.log(`CPU, arrow held in play (10 s): ${plain.cpu} % without ?record, ${visit.cpu} % with it`);
  console.log(`key press to frame at the title: median ${plain.latency.toFixed(1)} ms without ?record, ` +
              `${visit.latency.toFixed(1)} ms with it (${(visit.latency - plain.latency).toFixed(1)} ms apart)`);
}

// Chromium's own work per frame drawn with an arrow held in play, from its trace: the busy time of
// each of its threads that take part in showing a frame (tasks, not nested events, so nothing is
// counted twice), over the frames the page drew meanwhile. Tracing adds some cost of its own.
async function workPerFrame(page) {
  const THREADS = ['CrRendererMain', 'Compositor', 'VizCompositorThread', 'CrBrowserMain', 'CrGpuMain'];
  await page.keyboard.down('ArrowRight');
  await sleep(500);
  await page.evaluate(() => (window.bench.frames = []));
  await page.tracing.start({categories: ['toplevel', 'devtools.timeline', 'viz', 'cc', 'blink']});
  await sleep(5000);
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
  const frames = await page.evaluate(() => window.bench.frames.length);
  await page.keyboard.up('ArrowRight');
  const names = {}, tasks = {};
  for (const event of trace.traceEvents)
    if (event.ph === 'M' && event.name === 'thread_name') names[event.pid + ':' + event.tid] = event.args.name;
  for (const event of trace.traceEvents) {
    const thread = names[event.pid + ':' + event.tid];
    if (event.ph === 'X' && event.dur && THREADS.includes(thread)) (tasks[thread] = tasks[thread] || []).push(event);
  }
  const parts = [];
  for (const thread of THREADS) {
    let busy = 0, end = -Infinity;
    for (const event of (tasks[thread] || []).sort((a, b) => a.ts - b.ts)) {
      if (event.ts < end) continue;
      busy += event.dur;
      end = event.ts + event.dur;
    }
    parts.push(`${thread} ${(busy / 1000 / Math.max(frames, 1)).toFixed(2)}`);
  }
  console.log(`Chromium's work per frame, arrow held in play (5 s traced, ${frames} frames), ms: ${parts.join(', ')}`);
}

// Chromium's own cost of a walk's pictures: a bare page that puts on an 800x600 canvas, as the
// game's page does (putImageData, the same context, the same size on screen), the very rectangles
// the walk put, at the same times, over and over; no game runs.
async function bareCanvasCpu(browser, pid, puts, size) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.setContent(`<body style="margin:0;background:#000"><canvas width="800" height="600"
    style="position:absolute;width:${size.width};height:${size.height};image-rendering:pixelated"></canvas></body>`);
  await page.evaluate((puts) => {
    const context = document.querySelector('canvas').getContext(
      '2d', {alpha: false, willReadFrequently: true, desynchronized: true});
    const image = context.createImageData(800, 600), start = puts[0][1];
    const period = puts[puts.length - 1][1] - start + 100;
    let round = 0;
    // One frame's rectangles in one task, as the page's draw puts them; then a wait until the next.
    const replay = (from) => {
      image.data.fill(round++ * 37 & 255);
      let at = from;
      for (; at < puts.length && puts[at][0] === puts[from][0]; at++) context.putImageData(image, 0, 0, ...puts[at].slice(2));
      const next = at < puts.length ? at : 0;
      setTimeout(() => replay(next), next ? puts[next][1] - puts[from][1] : period - (puts[from][1] - start));
    };
    replay(0);
  }, puts);
  await sleep(1000);
  const used = Number(await cpuPercent(pid, 10));
  await page.close();
  return used;
}

// The page beside the native window, measured in the same run (bench/native_window_cpu.sh gives
// KELVARAN_NATIVE_CPU as "idle N,walking N,to-and-fro N").
function printBeside(page) {
  const native = {};
  for (const part of (process.env.KELVARAN_NATIVE_CPU || '').split(',')) {
    const [name, value] = part.split(' ');
    if (value) native[name] = Number(value);
  }
  const rows = [['CPU % of one core, title waiting, 1-11 s after the load', page.idle, native.idle],
                ['CPU % of one core, title waiting, 31-41 s after the load', page.settled, native.idle],
                ['CPU % of one core, title waiting after a key, pad listened for', page.listening, native.idle],
                ['CPU % of one core, arrow held in play', page.held, native.walking],
                ['CPU % of one core, walking to and fro', page.walking, native['to-and-fro']],
                ["CPU % of one core, a bare canvas putting the held walk's rectangles", page.bare, native.walking],
                ['key press to frame at the title, ms', page.key, undefined]];
  const cell = (value) => (value === undefined ? '-' : value.toFixed(1));
  console.log('| figure | page | native window | page / native |\n|---|---|---|---|');
  for (const [name, mine, theirs] of rows)
    console.log(`| ${name} | ${cell(mine)} | ${cell(theirs)} | ${theirs ? (mine / theirs).toFixed(1) + 'x' : '-'} |`);
}

async function main() {
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/?seed=1366`;
  const browser = await launch_chromium();
  try {
    const page = await browser.newPage();
    // Leaving a running level asks first; the bench moves on from one mid-level.
    page.on('dialog', (dialog) => dialog.accept());
    await page.setViewport({width: 1024, height: 768});
    await page.evaluateOnNewDocument(instrument);
    const loads = [];
    for (let run = 0; run < 5; run++) {
      await page.goto(address);
      await page.waitForFunction(() => window.bench.frames.length > 0);
      loads.push(await page.evaluate(() => window.bench.frames[0]));
    }
    console.log(`navigation to first title frame: median ${median(loads).toFixed(1)} ms ` +
                `(runs: ${loads.map((t) => t.toFixed(1)).join(' ')} ms)`);
    await sleep(1000);
    const pid = browser.process().pid, figures = {};
    const idle = await cpuSplit(pid, 10);
    figures.idle = parseFloat(idle);
    console.log(`CPU, title screen waiting, untouched, 1 to 11 s after the load: ${idle}`);
    // The browser's own work after a load (its service worker stopped after 30 s idle among it) is over by then.
    await sleep(20000);
    const settled = await cpuSplit(pid, 10);
    figures.settled = parseFloat(settled);
    console.log(`CPU, title screen waiting, untouched, 31 to 41 s after the load: ${settled}`);

    figures.key = await titleLatency(page);
    console.log(`key press to frame (F1 and Esc at the title, 20): median ${figures.key.toFixed(1)} ms`);
    // For 30 s after the player's last key a menu listens for a pad (web/gamepad.js).
    figures.listening = Number(await cpuPercent(pid, 10));
    console.log(`CPU, title screen waiting after a key, a pad listened for (10 s): ${figures.listening} % of one core`);

    await page.keyboard.press('Enter');
    await sleep(500);
    await page.keyboard.press('Enter');
    await sleep(1000);
    await page.keyboard.down('ArrowRight');
    await page.evaluate(() => (window.bench.frames = [], window.bench.puts = []));
    figures.held = Number(await cpuPercent(pid, 10));
    const {perSecond, puts, size} = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return {perSecond: window.bench.frames.length / 10, puts: window.bench.puts,
              size: {width: canvas.style.width, height: canvas.style.height}};
    });
    await page.evaluate(() => (window.bench.puts = null));
    console.log(`CPU, arrow held in play (10 s): ${figures.held} % of one core, all browser processes, ` +
                `${perSecond.toFixed(1)} frames a second, ${puts.length} rectangles put`);
    await page.keyboard.up('ArrowRight');
    const walking = await walkAndMeasure(pid, 10, keyHold(page));
    figures.walking = parseFloat(walking);
    console.log(`CPU, walking to and fro by keys (10 s): ${walking}`);
    await workPerFrame(page);
    await recordingFigures(page, pid);
    await page.close();
    await touchFigures(browser, address);
    figures.bare = await bareCanvasCpu(browser, pid, puts, size);
    console.log(`CPU, a bare canvas putting the held walk's rectangles at their times (10 s): ${figures.bare} % of one core`);
    printBeside(figures);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`web bench: ${error.message}`);
  process.exit(1);
});
