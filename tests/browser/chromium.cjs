// Debian's chromium, headless, through puppeteer-core: shared by the browser test and the web bench.
'use strict';
const puppeteer = require('puppeteer-core');

// Root needs --no-sandbox; the closed network wants no background traffic; steady timing wants
// no throttling of timers or of a page nobody looks at.
function launch_chromium() {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
           '--disable-backgrounding-occluded-windows'],
  });
}

module.exports = {launch_chromium};
