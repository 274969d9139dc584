// Keeps the game playable offline: every file the page needs is cached on the first visit and
// served from the cache from then on. Each build has its own cache, named by the files' content
// (filled in by web/offline-files.cmake). A new build installs in the background while the old
// one keeps running, and takes over when the game next starts; its activation deletes the
// caches of older builds.
'use strict';

const CACHE = 'railflow-@RAILFLOW_CACHE_VERSION@';
const FILES = [@RAILFLOW_CACHED_FILES@];
const PAGE = 'railflow.html';

self.addEventListener('install', (event) => {
  // The files of this build, checked with the server: those the page has just loaded come from
  // the browser's HTTP cache when the server says they are unchanged, not downloaded again.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('railflow-') && name !== CACHE)
      .map((name) => caches.delete(name)))));
});

// The page's address carries the game's options (?seed=7): any of them is the same page.
async function fromCache(request) {
  const cache = await caches.open(CACHE);
  const navigation = request.mode === 'navigate';
  const cached = await cache.match(request, { ignoreSearch: navigation });
  if (cached) return cached;
  try {
    return await fetch(request);
  } catch (error) {
    const page = navigation ? await cache.match(PAGE) : undefined;
    if (page) return page;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fromCache(request));
});
