// The web page's figures in headless Chromium, on loopback and under Chromium's network
// emulation (40 ms latency, 10 Mbit/s each way; DevTools' Network.emulateNetworkConditions).
// The site is served by web/serve.mjs behind a front of the bench's own that sends whole
// files gzipped (level 9), as a host would, and passes the table's ranges through as they are.
//   W1 the bytes loaded before the menu shows: every request that started before the menu
//      was drawn (the page's resource timing), a whole file as its gzip, a range as its bytes;
//   W2 the time from the navigation's start to the menu drawn, fresh context each load;
//   W3 cold answer: right after the menu of a fresh load, Enter to the listing page drawn;
//   W4 warm answer: the same with the blocks that it reads held (no request during it),
//      drawn, and written into the widget (the program's and the widget's own part);
//   W5 answers after 10 s on the page: the requests they make and their times;
//   W6 a repeat visit with the network off: the menu, from the site's service worker, once
//      its copy holds the table;
//   W7 primeseek.html: its size, and the menu opened from a file.
// Prints the rows of the bench's table. The site must be built (build-web/site).
//   node bench/web_figures.mjs [--loads N] [--answers N] [--site FOLDER]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

import { contentType } from '../web/serve.mjs';

const options = { loads: 11, answers: 21, site: null };
for (let i = 2; i < process.argv.length; i++) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--loads') options.loads = Number(value);
  else if (name === '--answers') options.answers = Number(value);
  else if (name === '--site') options.site = path.resolve(value);
  else {
    console.error('usage: node bench/web_figures.mjs [--loads N] [--answers N] [--site FOLDER]');
    process.exit(2);
  }
  i++;
}
if (options.site) process.env.PRIMESEEK_SITE = options.site;
process.env.PRIMESEEK_BROWSER = 'chromium';  // the emulation is Chromium's DevTools protocol
const { SITE, launchBrowser, nativeTexts, openPage, serve, siteFile } =
  await import('../tests/web/harness.mjs');

const EMULATED = { offline: false, latency: 40, downloadThroughput: 10e6 / 8,
  uploadThroughput: 10e6 / 8 };
const CONDITIONS = [['loopback', null], ['40 ms, 10 Mbit/s', EMULATED]];
const TARGETS = { bytes: 160 * 1024, menu: { loopback: 150, emulated: 500 }, cold: 250, warm: 8,
  later: 8, offline: 150 };
const LARGEST_INDEX = 2900000;  // below the table's last index (3.0 million), a full page after
const LATER_MS = 10000;
const FRAME_MS = 17;  // a frame at 60 Hz, rounded up

// Runs in the page before its scripts: notes when the terminal first draws the menu, and
// when it has taken in (writtenAt) and drawn (pageAt) a complete listing page after the
// latest Enter: the one is the program's and the widget's own work, the other waits for
// the browser's next frame as well.
function recordDrawing(menuLine, continuePrompt) {
  window.drawn = { menuAt: null, enterAt: null, writtenAt: null, pageAt: null };
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      Object.assign(window.drawn, { enterAt: event.timeStamp, writtenAt: null, pageAt: null });
    }
  }, true);
  let term = null;
  const lineText = (y) => term.buffer.active.getLine(y).translateToString(true).trimEnd();
  const onRender = () => {
    const now = performance.now();
    if (window.drawn.menuAt === null && lineText(11) === menuLine) window.drawn.menuAt = now;
    if (window.drawn.enterAt !== null && window.drawn.pageAt === null &&
        lineText(23) === continuePrompt) window.drawn.pageAt = now;
  };
  const onWritten = () => {
    if (window.drawn.enterAt !== null && window.drawn.writtenAt === null &&
        lineText(23) === continuePrompt) window.drawn.writtenAt = performance.now();
  };
  Object.defineProperty(window, 'term', {
    configurable: true,
    get: () => term,
    set: (value) => {
      term = value;
      term.onRender(onRender);
      term.onWriteParsed(onWritten);
    },
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Each file gzipped once: the front sends these bytes, and the figures count them.
const gzips = new Map();
function gzipped(file) {
  if (!gzips.has(file)) gzips.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
  return gzips.get(file);
}

/// The site's server with a front that gzips whole files for a browser that takes gzip.
async function serveGzipped() {
  const site = await serve();
  const front = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(request.url.split('?')[0])) || 'index.html';
    const file = path.join(SITE, name);
    const whole = !request.headers.range && name !== 'PR.999' && fs.existsSync(file) &&
      /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
    if (whole) {
      const body = gzipped(file);
      response.writeHead(200, { 'Content-Type': contentType(file), 'Content-Encoding': 'gzip',
        'Content-Length': body.length });
      response.end(body);
      return;
    }
    const proxied = http.request(site.url(request.url), { method: request.method,
      headers: request.headers }, (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    proxied.on('error', () => response.destroy());
    request.pipe(proxied);
  });
  await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${front.address().port}/`;
  return {
    url: (address = '') => new URL(address, base).href,
    close: async () => {
      front.closeAllConnections();
      await new Promise((resolve) => front.close(resolve));
      await site.close();
    },
  };
}

/// A fresh context's page, under the network's conditions, at its menu.
async function loadToMenu(browser, address, texts, conditions) {
  const page = await openPage(browser, address, {
    prepare: async (p) => {
      p.cdp = await p.createCDPSession();
      await p.cdp.send('Network.enable');
      if (conditions) await p.cdp.send('Network.emulateNetworkConditions', conditions);
      await p.evaluateOnNewDocument(recordDrawing, texts.MenuLineNumber,
        texts.ContinuePrompt.trimEnd());
    },
  });
  await page.waitForFunction(() => window.drawn.menuAt !== null, { timeout: 60000 });
  return page;
}

/// The requests that the page started, from its resource timing, with their start times.
function resources(page) {
  return page.evaluate(() => [performance.getEntriesByType('navigation')[0],
    ...performance.getEntriesByType('resource')].map((entry) => ({ name: entry.name,
    startTime: entry.startTime, bytes: entry.encodedBodySize })));
}

/// What came before the menu: per file, the bytes on the wire and the requests.
async function bytesBeforeMenu(page) {
  const { menuAt } = await page.evaluate(() => window.drawn);
  const files = new Map();
  for (const entry of await resources(page)) {
    if (entry.startTime > menuAt) continue;
    const name = path.basename(new URL(entry.name).pathname) || 'index.html';
    const file = path.join(SITE, name);
    const range = name === 'PR.999';
    const wire = range ? entry.bytes : gzipped(file).length;
    const raw = range ? entry.bytes : fs.statSync(file).size;
    const sofar = files.get(name) ?? { wire: 0, raw: 0, requests: 0 };
    files.set(name, { wire: sofar.wire + wire, raw: sofar.raw + raw, requests: sofar.requests + 1 });
  }
  return files;
}

/// One answer: the index typed at its prompt, Enter, the page drawn, back to the menu.
/// Its time from Enter to the page drawn, and the table's requests that started meanwhile.
async function answer(page, texts, index) {
  await page.keyboard.type(texts.KeyIndex);
  await page.waitForFunction((prompt) => window.term.buffer.active
    .getLine(window.term.buffer.active.cursorY).translateToString(true).startsWith(prompt),
  {}, texts.IndexPrompt);
  await page.keyboard.type(String(index));
  // As a person types: Enter comes a while after the last digit, whose echo has been drawn,
  // and anywhere within the widget's frame: 50 ms, which is three frames at 60 Hz, would
  // put every Enter at the same place in its frame, all of them just before a frame is
  // drawn or all just after, as it happens.
  await new Promise((resolve) => setTimeout(resolve, 50 + index % FRAME_MS));
  await page.keyboard.press('Enter');
  const drawn = await (await page.waitForFunction(() => window.drawn.pageAt !== null &&
    window.drawn, { timeout: 60000 })).jsonValue();
  const requests = (await resources(page)).filter((entry) => entry.name.includes('PR.999') &&
    entry.startTime >= drawn.enterAt && entry.startTime <= drawn.pageAt);
  await page.keyboard.type('M');
  await page.keyboard.press('Enter');
  return { ms: drawn.pageAt - drawn.enterAt, written: drawn.writtenAt - drawn.enterAt,
    requests: requests.length,
    bytes: requests.reduce((sum, entry) => sum + entry.bytes, 0) };
}

function randomIndexes(count, seed) {
  let state = seed;
  return Array.from({ length: count }, () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return 2 + (state % LARGEST_INDEX);
  });
}

/// Loads to the menu with a cold answer in each; in the last, warm answers, then answers
/// after 10 s on the page.
async function underConditions(browser, server, texts, conditions) {
  const menus = [];
  const colds = [];
  let files = null;
  let warm = [];
  let later = [];
  const coldIndexes = randomIndexes(options.loads, 7);
  for (let load = 0; load < options.loads; load++) {
    const page = await loadToMenu(browser, server.url('index.html'), texts, conditions);
    try {
      menus.push((await page.evaluate(() => window.drawn)).menuAt);
      files ??= await bytesBeforeMenu(page);
      await page.evaluate(() => window.term.focus());
      colds.push(await answer(page, texts, coldIndexes[load]));
      if (load === options.loads - 1) {
        for (const index of randomIndexes(options.answers, 11)) {
          warm.push(await answer(page, texts, index));
        }
        const onPage = await page.evaluate(() => performance.now());
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, LATER_MS - onPage)));
        for (const index of randomIndexes(options.answers, 13)) {
          later.push(await answer(page, texts, index));
        }
      }
    } finally {
      await page.closeAll();
    }
  }
  warm = warm.filter((a) => a.requests === 0);
  return { menus, colds, files, warm, later };
}

/// A repeat visit with the network off, where the site has a service worker: the menu.
async function offlineVisit(browser, server, texts) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(recordDrawing, texts.MenuLineNumber,
      texts.ContinuePrompt.trimEnd());
    await page.goto(server.url('index.html'), { waitUntil: 'load' });
    await page.waitForFunction(() => window.drawn.menuAt !== null);
    // The worker comes once the menu is drawn, and its copy holds the table once the page
    // has read it whole and handed it over.
    const copied = await page.waitForFunction(async () => Boolean(
      navigator.serviceWorker?.controller && await caches.match('PR.999')),
    { timeout: 60000, polling: 100 }).then(() => true, () => false);
    if (!copied) return null;
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0,
      downloadThroughput: -1, uploadThroughput: -1 });
    const times = [];
    for (let visit = 0; visit < options.loads; visit++) {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.drawn.menuAt !== null);
      times.push((await page.evaluate(() => window.drawn)).menuAt);
    }
    return times;
  } finally {
    await context.close();
  }
}

/// primeseek.html opened from a file in a folder of its own, where the build makes it.
async function fromFile(browser, texts) {
  const built = path.join(SITE, 'primeseek.html');
  if (!fs.existsSync(built)) return null;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-file-'));
  try {
    const file = path.join(folder, 'primeseek.html');
    fs.copyFileSync(built, file);
    const times = [];
    for (let load = 0; load < options.loads; load++) {
      const page = await loadToMenu(browser, pathToFileURL(file).href, texts, null);
      times.push((await page.evaluate(() => window.drawn)).menuAt);
      await page.closeAll();
    }
    return { size: fs.statSync(built).size, gzipped: gzipped(built).length, times };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(value < 20 ? 1 : 0)} ms`;
const met = (ok) => (ok ? 'yes' : 'NO');

function rowsFor(name, emulated, figures) {
  const { menus, colds, files, warm, later } = figures;
  const wire = [...files.values()].reduce((sum, f) => sum + f.wire, 0);
  const raw = [...files.values()].reduce((sum, f) => sum + f.raw, 0);
  const detail = [...files.entries()].map(([file, f]) =>
    `${file} ${(f.wire / 1024).toFixed(1)}${f.requests > 1 ? ` (${f.requests} requests)` : ''}`)
    .join(', ');
  const menuTarget = emulated ? TARGETS.menu.emulated : TARGETS.menu.loopback;
  const coldTimes = colds.map((a) => a.ms);
  const laterRequests = later.reduce((sum, a) => sum + a.requests, 0);
  const rows = [];
  if (!emulated) {
    rows.push(['W1', 'bytes before the menu, gzipped (the table by ranges)', kb(wire), `raw ${kb(raw)}`,
      `<= ${kb(TARGETS.bytes)}`, met(wire <= TARGETS.bytes)]);
    rows.push(['W1', 'of which, KB on the wire per file', detail, '', 'report', '']);
  }
  rows.push(['W2', `${name}: navigation to the menu drawn, median of ${menus.length}`,
    ms(median(menus)), `max ${ms(Math.max(...menus))}`, `<= ${menuTarget} ms`,
    met(median(menus) <= menuTarget)]);
  rows.push(['W3', `${name}: cold answer, Enter to the page drawn, median of ${colds.length}`,
    ms(median(coldTimes)), `max ${ms(Math.max(...coldTimes))}; ${median(colds.map((a) => a.requests))} requests, ` +
    `${kb(median(colds.map((a) => a.bytes)))} (medians)`, emulated ? `<= ${TARGETS.cold} ms` : 'report',
    emulated ? met(median(coldTimes) <= TARGETS.cold) : '']);
  if (!emulated) {
    rows.push(['W4', `${name}: warm answer (no request), median of ${warm.length}`,
      warm.length ? ms(median(warm.map((a) => a.ms))) : '-',
      warm.length ? `max ${ms(Math.max(...warm.map((a) => a.ms)))}; written ${ms(median(warm.map((a) => a.written)))}` : '',
      `<= ${TARGETS.warm} ms`,
      met(warm.length > 0 && median(warm.map((a) => a.ms)) <= TARGETS.warm)]);
  }
  rows.push(['W5', `${name}: answers after 10 s on the page, median of ${later.length}`,
    ms(median(later.map((a) => a.ms))), `max ${ms(Math.max(...later.map((a) => a.ms)))}; ` +
    `written ${ms(median(later.map((a) => a.written)))}; ${laterRequests} table requests`, `no request, <= ${TARGETS.later} ms`,
    met(laterRequests === 0 && median(later.map((a) => a.ms)) <= TARGETS.later)]);
  return rows;
}

async function main() {
  siteFile('index.html');
  const texts = (await nativeTexts()).latin.texts;
  const server = await serveGzipped();
  const launched = await launchBrowser();
  const rows = [];
  try {
    for (const [name, conditions] of CONDITIONS) {
      rows.push(...rowsFor(name, conditions !== null,
        await underConditions(launched.browser, server, texts, conditions)));
    }
    const offline = await offlineVisit(launched.browser, server, texts);
    rows.push(['W6', offline ? `repeat visit, network off: the menu, median of ${offline.length}`
      : 'repeat visit, network off: the site made no offline copy in 60 s',
    offline ? ms(median(offline)) : '-', offline ? `max ${ms(Math.max(...offline))}` : '',
    `<= ${TARGETS.offline} ms`, offline ? met(median(offline) <= TARGETS.offline) : '-']);
    const file = await fromFile(launched.browser, texts);
    rows.push(['W7', file ? `primeseek.html: its size; the menu from a file, median of ${file.times.length}`
      : 'primeseek.html: not in the site',
    file ? `${kb(file.size)}; ${ms(median(file.times))}` : '-',
    file ? `gzipped ${kb(file.gzipped)}; max ${ms(Math.max(...file.times))}` : '', 'report', '']);
  } finally {
    await launched.close();
    await server.close();
  }
  for (const row of rows) console.log(`| ${row.join(' | ')} |`);
}

await main();
