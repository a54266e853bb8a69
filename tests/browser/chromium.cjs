// Debian's chromium, headless, through puppeteer-core: shared by the browser tests and the web bench.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require(path.join(__dirname, '..', '..', 'web', 'serve.cjs'));

// Root needs --no-sandbox; the closed network wants no background traffic; steady timing wants
// no throttling of timers or of a page nobody looks at.
async function launch_chromium() {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
           '--disable-backgrounding-occluded-windows'],
  });
  // A page whose renderer dies says so, where the test's next call would only find its session closed.
  browser.on('targetcreated', async (target) => {
    const page = target.type() === 'page' ? await target.page() : null;
    if (page) page.on('error', (error) => console.error(`the page crashed: ${error.message}`));
  });
  return browser;
}

// A browser test: SITE served on a free port of 127.0.0.1 and Chromium started for
// test(browser, address); whatever happens both are closed and WORK removed, and the last line
// says `ok: PASSED`, or FAIL with the reason and exit status 1.
function run_browser_test({site, work, passed}, test) {
  const body = async () => {
    const server = await serve(site);
    try {
      const browser = await launch_chromium();
      try {
        await test(browser, `http://127.0.0.1:${server.address().port}/`);
      } finally {
        await browser.close();
      }
    } finally {
      server.close();
      fs.rmSync(work, {recursive: true, force: true});
    }
  };
  body().then(() => console.log(`ok: ${passed}`), (error) => {
    console.error(`FAIL: ${error.message}`);
    process.exit(1);
  });
}

module.exports = {launch_chromium, run_browser_test};
