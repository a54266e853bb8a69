// Debian's chromium, headless, through puppeteer-core: shared by the browser test and the web bench.
'use strict';
const puppeteer = require('puppeteer-core');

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

module.exports = {launch_chromium};
