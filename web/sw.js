// The page offline: every file of one build is kept in a cache named for that build's version, and
// a page is served from one version only. A new version is fetched whole in the background (install)
// and taken by the next page to start; a page already running keeps the version it started with.
'use strict';
const VERSION = '@KELVARAN_PAGE_VERSION@';
const FILES = [@KELVARAN_PAGE_FILES@];
const CACHE = 'kelvaran-' + VERSION;
// Which version each open page started with; a page this worker has not seen takes the newest.
const started = new Map();

self.addEventListener('install', (event) => {
  // The network, not the HTTP cache: a file of the last version must not slip into this one.
  event.waitUntil(caches.open(CACHE)
                    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
                    .then(() => self.skipWaiting()));
});

// Versions no open page uses any more go.
async function dropOldVersions() {
  const open = new Set([CACHE]);
  const clients = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
  for (const client of clients)
    if (started.has(client.id)) open.add(started.get(client.id));
  for (const [id] of started)
    if (!clients.some((client) => client.id === id)) started.delete(id);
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
      if (event.resultingClientId) started.set(event.resultingClientId, CACHE);
    } else if (started.has(event.clientId) && (await caches.has(started.get(event.clientId)))) {
      version = started.get(event.clientId);
    }
    const cache = await caches.open(version);
    const kept = await cache.match(file);
    if (kept) return kept;
    // Not kept yet (the first visit, before install finished): the network, as without a worker.
    return fetch(request);
  })());
});
