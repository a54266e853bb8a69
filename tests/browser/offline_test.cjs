// The installed page (and leaving it): after one visit the service worker keeps every file, and the page loads and
// starts a level with the network off; the DevTools protocol finds nothing that stops installing it;
// a new build on the server is fetched whole in the background and taken by the following load,
// while the load that found it still runs the old build through and through. Leaving the page in
// the middle of a level asks first.
// Usage: node offline_test.cjs SITE_DIR TOOLS_DIR SOURCE_DIR (NODE_PATH finding puppeteer-core)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [site, tools] = process.argv.slice(2);
const {run_browser_test} = require('./chromium.cjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaran-offline-'));
const {fail, pollUntil, screenShows, readBoard} = require('./canvas_reading.cjs').reading(tools, work);
const served = path.join(work, 'site');
const TITLE = /ENTER\.+Play/;

// What the page's service worker keeps, and under which version.
const kept = (page) => page.evaluate(async () => {
  const names = (await caches.keys()).filter((name) => name.startsWith('kelvaran-'));
  const files = {};
  for (const name of names) files[name] = (await (await caches.open(name)).keys()).length;
  // No worker on its way in: the newest one installed is the one that answers.
  const registration = await navigator.serviceWorker.getRegistration();
  const settled = !!registration && !registration.installing && !registration.waiting &&
                  !!registration.active && registration.active.state === 'activated';
  return {names, files, controlled: !!navigator.serviceWorker.controller, settled};
});

const build = (page) => page.evaluate(() => {
  const marker = document.querySelector('meta[name="kelvaran-test-build"]');
  return marker ? marker.content : 'first';
});

// A build of its own: another index.html, and a worker whose version says so.
function newBuild() {
  const index = path.join(served, 'index.html'), worker = path.join(served, 'sw.js');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="kelvaran-test-build" content="second">'));
  const text = fs.readFileSync(worker, 'utf8');
  const version = text.match(/VERSION\s*=\s*['"]([^'"]+)['"]/)[1];
  fs.writeFileSync(worker, text.replace(version, 'second' + version.slice(6)));
  return 'kelvaran-second' + version.slice(6);
}

fs.cpSync(site, served, {recursive: true});
const files = fs.readFileSync(path.join(served, 'sw.js'), 'utf8').match(/FILES\s*=\s*\[([^\]]*)\]/)[1]
                .split(',').filter((f) => f.trim()).length;

run_browser_test({site: served, work, passed: 'the page works offline and installs'}, async (browser, address) => {
  const complaints = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => complaints.push(error.message));
    await page.setViewport({width: 1024, height: 768});
    await page.goto(address);
    await screenShows(page, TITLE);
    const first = await pollUntil('every file kept', async () => {
      const now = await kept(page);
      return now.names.length === 1 && now.files[now.names[0]] === files && now.controlled ? now : null;
    });
    console.log(`ok: after one visit the worker keeps all ${files} files as ${first.names[0]}`);

    const client = await page.createCDPSession();
    const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) fail(`not installable: ${JSON.stringify(installabilityErrors)}`);
    const manifest = await client.send('Page.getAppManifest');
    if (manifest.errors.length) fail(`the manifest has errors: ${JSON.stringify(manifest.errors)}`);
    // Installed, the page opens recordings from the desktop as the desktop game does.
    const handlers = JSON.parse(manifest.data).file_handlers || [];
    const opens = handlers.some((h) => (h.accept['application/x-kelvaran-recording'] || []).includes('.krec'));
    if (!opens) fail(`the manifest declares no file handler for recordings: ${JSON.stringify(handlers)}`);
    console.log('ok: the DevTools protocol finds the page installable, its manifest without errors, opening recordings');

    await page.setOfflineMode(true);
    await page.reload();
    await screenShows(page, TITLE);
    await page.keyboard.press('Enter');
    await screenShows(page, /L E V E L {3}1[\s\S]*Press Enter to continue/);
    await page.keyboard.press('Enter');
    await pollUntil('the level 1 board offline', () => readBoard(page, 'exit'));
    console.log('ok: with the network off the page loads and a level starts');
    await page.setOfflineMode(false);

    // Leaving during a level asks first.
    const asked = [];
    page.on('dialog', (dialog) => {
      asked.push(dialog.type());
      dialog.accept();
    });
    const second = newBuild();
    await page.goto(address);
    if (asked.join() !== 'beforeunload') fail(`leaving in the middle of a level asked ${JSON.stringify(asked)}`);
    console.log('ok: leaving in the middle of a level asks first');
    await screenShows(page, TITLE);
    if ((await build(page)) !== 'first') fail('the load that found the new build already runs it');
    // The cache exists from the start of the install; the build is kept once its worker is active.
    await pollUntil('the new build kept', async () => {
      const now = await kept(page);
      return now.files[second] === files && now.settled;
    });
    await page.goto(address);
    await screenShows(page, TITLE);
    if ((await build(page)) !== 'second') fail('the load after the new build was kept still runs the old one');
    const last = await pollUntil('the old build dropped', async () => {
      const now = await kept(page);
      return now.names.length === 1 ? now : null;
    });
    if (last.names[0] !== second) fail(`the worker keeps ${last.names} instead of ${second}`);
    console.log('ok: a new build is fetched whole and taken by the next load; the old one is dropped');
  } catch (error) {
    if (complaints.length) console.error(complaints.join('\n'));
    throw error;
  }
});
