// Keeps the page's files, so that once loaded over http the page opens and
// works with no network and no server. A new version of the page comes with
// a new cache; the old one goes. Its files are fetched past the browser's
// HTTP cache: a server that sends no Cache-Control lets the browser take
// files it fetched days ago as fresh, and a new version would otherwise
// keep the old version's files.
"use strict";

const cacheName = "vantel2lumaro-@PROJECT_VERSION@";
const files = ["./", "index.html", "help.html", "app.js", "style.css", "vantel2lumaro.js", "fflate.js",
               "manifest.webmanifest", "icon.svg", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "fflate-LICENSE.txt"];

self.addEventListener("install", (event) => {
  const fresh = files.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true })
    .then((cached) => cached ?? fetch(event.request)));
});
