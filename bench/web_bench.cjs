// The browser half of bench/web_bench.sh. Usage: node web_bench.cjs SITE_DIR SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [site, source] = process.argv.slice(2);
const {serve} = require(path.join(source, 'web', 'serve.cjs'));
const {launch_chromium} = require(path.join(source, 'tests', 'browser', 'chromium.cjs'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const HZ = 100;  // USER_HZ: /proc's clock ticks on Linux

// Clock ticks used so far by the browser and every process under it.
function treeTicks(root) {
  let ticks = 0;
  const visit = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
      for (const task of fs.readdirSync(`/proc/${pid}/task`))
        for (const child of fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' '))
          if (child.trim()) visit(child.trim());
    } catch (error) {
      // A process that ended meanwhile.
    }
  };
  visit(root);
  return ticks;
}

async function cpuPercent(pid, seconds) {
  const before = treeTicks(pid);
  await sleep(seconds * 1000);
  return ((treeTicks(pid) - before) * 100 / HZ / seconds).toFixed(1);
}

// Records when each key went down and when each frame was drawn, on the page's own clock.
function instrument() {
  window.bench = {keys: [], frames: []};
  window.Module = {onFrame: () => window.bench.frames.push(performance.now())};
  addEventListener('keydown', (e) => window.bench.keys.push(e.timeStamp), true);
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

async function main() {
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/?seed=1366`;
  const browser = await launch_chromium();
  try {
    const page = await browser.newPage();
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
    const pid = browser.process().pid;
    console.log(`CPU, title screen waiting (10 s): ${await cpuPercent(pid, 10)} % of one core, all browser processes`);

    console.log(`key press to frame (F1 and Esc at the title, 20): median ${(await titleLatency(page)).toFixed(1)} ms`);

    await page.keyboard.press('Enter');
    await sleep(500);
    await page.keyboard.press('Enter');
    await sleep(1000);
    await page.keyboard.down('ArrowRight');
    console.log(`CPU, arrow held in play (10 s): ${await cpuPercent(pid, 10)} % of one core, all browser processes`);
    await page.keyboard.up('ArrowRight');
    await recordingFigures(page, pid);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`web bench: ${error.message}`);
  process.exit(1);
});
