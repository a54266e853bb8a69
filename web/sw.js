// The page offline: every file of one build is kept in a cache named for that build's version, and
// a page is served from one version only. A new version is fetched whole in the background (install)
// and taken by the next page to start; a page already running keeps the version it started with.
'use strict';
const VERSION = '@KELVARAN_PAGE_VERSION@';
const FILES = [@KELVARAN_PAGE_FILES@];
const CACHE = 'kelvaran-' + VERSION;
// Which version each open page started with, kept where the next worker finds it too: a worker
// that takes over must go on serving a running page the files of that page's version.
const PAGES = 'kelvaran.pages';
const pageKey = (id) => new Request('/kelvaran-page/' + encodeURIComponent(id));

async function versionOf(clientId) {
  if (!clientId) return CACHE;
  const noted = await (await caches.open(PAGES)).match(pageKey(clientId));
  const version = noted ? await noted.text() : CACHE;
  return (await caches.has(version)) ? version : CACHE;
}

self.addEventListener('install', (event) => {
  // The network, not the HTTP cache: a file of the last version must not slip into this one.
  event.waitUntil(caches.open(CACHE)
                    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
                    .then(() => self.skipWaiting()));
});

// Versions no open page uses any more go, and so do the notes of pages that closed.
async function dropOldVersions() {
  const open = new Set([CACHE, PAGES]);
  const clients = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
  const live = new Set(clients.map((client) => client.id));
  const pages = await caches.open(PAGES);
  for (const key of await pages.keys()) {
    const id = decodeURIComponent(new URL(key.url).pathname.slice('/kelvaran-page/'.length));
    if (live.has(id)) open.add(await (await pages.match(key)).text());
    else await pages.delete(key);
  }
  for (const name of await caches.keys())
    if (name.startsWith('kelvaran-') && !open.has(name)) await caches.delete(name);
}

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim().then(dropOldVersions));
});

function fileOf(request) {
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope).pathname;
  if (!url.pathname.startsWith(scope)) return null;
  const name = url.pathname.slice(scope.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const file = request.mode === 'navigate' ? 'index.html' : fileOf(request);
  if (!file) return;
  event.respondWith((async () => {
    let version = CACHE;
    if (request.mode === 'navigate') {
      if (event.resultingClientId)
        await (await caches.open(PAGES)).put(pageKey(event.resultingClientId), new Response(CACHE));
      // A new page is a good moment to let go of what closed pages held.
      event.waitUntil(dropOldVersions());
    } else {
      version = await versionOf(event.clientId);
    }
    const cache = await caches.open(version);
    const kept = await cache.match(file);
    if (kept) return kept;
    // Not kept yet (the first visit, before install finished): the network, as without a worker.
    return fetch(request);
  })());
});

// A page that has started asks for the clean-up: by then the page it replaced is gone.
self.addEventListener('message', (event) => {
  if (event.data === 'kelvaran-started') event.waitUntil(dropOldVersions());
});
