// The site's offline copy. The page installs this worker once its menu has shown; the
// worker then keeps a copy of every file of the site, the table whole (the bytes that the
// page has read, on a first visit), and answers from it where the network cannot. The build writes the site's files and a hash of them into
// kSite, with the table's own digest: a new version of the site is a new worker, whose
// copy replaces the old one.
const kSite = {version: 'unbuilt', files: [], table: {name: 'PR.999', sha256: ''}};
const kTable = kSite.table.name;
// The copies of one site's versions, apart from those of another site on the same host.
const kScope = new URL('./', self.location.href);
const kCachePrefix = 'primeseek ' + kScope.pathname + ' ';
const kCacheName = kCachePrefix + kSite.version;
const isOlderCopy = (name) => name.startsWith(kCachePrefix) && name !== kCacheName;
// A network that neither answers nor fails (a weak signal) gives way to the copy.
const kNavigationWaitMs = 5000;
// The pages that came from the copy take their other files from it too, so that one page
// is never made of two versions of the site.
const pagesFromCopy = new Set();

self.addEventListener('install', (event) => {
  // Each file checked with the server, so that the copy is this version's, never a stale
  // one from the browser's cache; after what the page itself asks for.
  const requests = kSite.files.filter((name) => name !== kTable).map((name) =>
    new Request(new URL(name, kScope), {cache: 'no-cache', priority: 'low'}));
  event.waitUntil(caches.open(kCacheName)
      .then((cache) => Promise.all([cache.addAll(requests), copyTable(cache)]))
      .then(() => self.skipWaiting()));
});

// The page hands over the table once it holds it whole (keepTable); one at a time, in the
// order that they came.
let tablesKept = Promise.resolve();
self.addEventListener('message', (event) => {
  if (!event.data?.table) return;
  tablesKept = tablesKept.then(() => keepTable(event.data.table)).catch(() => {});
  event.waitUntil(tablesKept);
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter(isOlderCopy).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = siteFile(new URL(request.url));
  if (name === null) return;
  if (request.mode === 'navigate') event.respondWith(openPage(event, name));
  else event.respondWith(fetchFile(event, name));
});

// The site's file that the address names, or null: a folder stands for its index.html.
function siteFile(url) {
  if (url.origin !== kScope.origin || !url.pathname.startsWith(kScope.pathname)) return null;
  let name;
  try {
    name = decodeURIComponent(url.pathname.slice(kScope.pathname.length)) || 'index.html';
  } catch {
    return null;  // no file of the site has a name that does not decode
  }
  return kSite.files.includes(name) ? name : null;
}

const tableAddress = () => new URL(kTable, kScope).href;

// Whether the bytes are this version's table, to the last bit.
async function isSiteTable(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  const hex = [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return hex === kSite.table.sha256;
}

// The table of each older copy of this site that holds one.
async function olderTables() {
  const names = (await caches.keys()).filter(isOlderCopy);
  const tables = await Promise.all(names.map((name) =>
    caches.open(name).then((cache) => cache.match(tableAddress()))));
  return tables.filter(Boolean);
}

// The table for a new version of the site: an older copy's, where it holds the same bytes,
// else the network's whole file. On a first visit there is no older copy, and the table
// comes from the page, which reads it anyway: so it comes once.
async function copyTable(cache) {
  const older = await olderTables();
  if (older.length === 0) return;
  for (const response of older) {
    if (await isSiteTable(await response.clone().arrayBuffer())) {
      return cache.put(tableAddress(), response);
    }
  }
  const response = await fetch(new Request(tableAddress(), {cache: 'no-cache', priority: 'low'}));
  if (response.status !== 200 || !(await isSiteTable(await response.clone().arrayBuffer()))) {
    throw new Error(`${kTable} is not the table of this version of the site`);
  }
  await cache.put(tableAddress(), response);
}

// The table as the page read it, every answer of one version, with that version's
// validators; kept only where it is this version's table and the copy has none yet.
async function keepTable({url, bytes, etag, lastModified}) {
  if (url !== tableAddress() || !(bytes instanceof Uint8Array)) return;
  const cache = await caches.open(kCacheName);
  if (await cache.match(tableAddress()) || !(await isSiteTable(bytes))) return;
  const headers = new Headers({'Content-Type': 'application/octet-stream',
    'Content-Length': String(bytes.length)});
  if (etag) headers.set('ETag', etag);
  if (lastModified) headers.set('Last-Modified', lastModified);
  await cache.put(tableAddress(), new Response(bytes, {status: 200, headers}));
}

// This version's copy of the file, if any: never a new, empty cache of the name (a worker
// that a newer one replaces may still answer a moment after its copy is deleted).
function copyOf(name) {
  return caches.match(new URL(name, kScope).href, {cacheName: kCacheName});
}

function waitFor(ms) {
  return new Promise((resolve) => setTimeout(() => resolve(null), ms));
}

// A page from the network while it answers; from the copy when it fails, errs or keeps
// silent.
async function openPage(event, name) {
  const copy = await copyOf(name);
  if (!copy) return fetch(event.request);
  const network = fetch(event.request).catch(() => null);
  const response = await Promise.race([network, waitFor(kNavigationWaitMs)]);
  if (response && response.ok) return response;
  if (event.resultingClientId) pagesFromCopy.add(event.resultingClientId);
  return answerFromCopy(event.request, copy);
}

// The table always from the copy, every range of one version; another file from the
// network, unless its page came from the copy or the network fails.
async function fetchFile(event, name) {
  const copy = await copyOf(name);
  if (!copy) return fetch(event.request);
  if (name === kTable || pagesFromCopy.has(event.clientId)) {
    return answerFromCopy(event.request, copy);
  }
  try {
    const response = await fetch(event.request);
    if (response.ok) return response;
  } catch {
    // the copy answers
  }
  return answerFromCopy(event.request, copy);
}

// The byte range that a Range header asks for within size bytes: {start, end}
// (inclusive), null where the header asks for no one range (no header, another unit,
// several ranges, a malformed one: the whole file answers), or 'unsatisfiable'.
function parseRange(header, size) {
  const match = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(header ?? '');
  if (!match || (match[1] === '' && match[2] === '')) return null;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0 || size === 0) return 'unsatisfiable';
    return {start: Math.max(0, size - suffix), end: size - 1};
  }
  const start = Number(match[1]);
  const end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  if (match[2] !== '' && Number(match[2]) < start) return null;
  if (start >= size) return 'unsatisfiable';
  return {start, end};
}

// If-Range holds when it names the copy's strong ETag, or its Last-Modified date exactly.
function ifRangeHolds(request, copy) {
  const validator = request.headers.get('If-Range');
  if (validator === null) return true;
  const tag = copy.headers.get('ETag');
  if (validator.startsWith('"') || validator.startsWith('W/')) {
    return tag !== null && !tag.startsWith('W/') && validator === tag;
  }
  return validator === copy.headers.get('Last-Modified');
}

// As a server answers from the file: the range asked for (206), the whole file where no
// one range is asked for or the file is not the one that If-Range names (200), or 416
// for a range that starts past the end.
async function answerFromCopy(request, copy) {
  if (!request.headers.has('Range') || !ifRangeHolds(request, copy)) return copy;
  const body = await copy.blob();
  const range = parseRange(request.headers.get('Range'), body.size);
  if (range === null) return new Response(body, {status: 200, headers: copy.headers});
  const headers = new Headers({'Accept-Ranges': 'bytes'});
  for (const name of ['Content-Type', 'ETag', 'Last-Modified']) {
    if (copy.headers.has(name)) headers.set(name, copy.headers.get(name));
  }
  if (range === 'unsatisfiable') {
    headers.set('Content-Range', `bytes */${body.size}`);
    headers.set('Content-Length', '0');
    return new Response(null, {status: 416, headers});
  }
  headers.set('Content-Range', `bytes ${range.start}-${range.end}/${body.size}`);
  headers.set('Content-Length', String(range.end - range.start + 1));
  return new Response(body.slice(range.start, range.end + 1), {status: 206, headers});
}
