// The web page's figures, on loopback in headless Chromium, served by web/serve.mjs:
//   W1 the bytes loaded before the menu shows, each whole file counted gzipped (level 9, as
//      a host would send it) and each range as its raw bytes;
//   W2 the time from opening the page to the menu drawn, fresh profile and context each;
//   W3 the time from the Enter that accepts an index to the listing page drawn.
// Prints the rows of the bench's table. The site must be built (build-web/site).
//   node bench/web_figures.mjs [--loads N] [--answers N] [--site FOLDER]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const options = { loads: 15, answers: 41, site: null };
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
const { launchBrowser, nativeTexts, openPage, serve, siteFile } =
  await import('../tests/web/harness.mjs');

const BYTES_TARGET = 300 * 1024;
const MENU_TARGET_MS = 1000;
const PAGE_TARGET_MS = 50;

// Runs in the page before its scripts: notes when the terminal first draws the menu, and
// when it draws a complete listing page after the latest Enter.
function recordDrawing(menuLine, continuePrompt) {
  window.drawn = { menuAt: null, enterAt: null, pageAt: null };
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') Object.assign(window.drawn, { enterAt: event.timeStamp, pageAt: null });
  }, true);
  let term = null;
  const lineText = (y) => term.buffer.active.getLine(y).translateToString(true).trimEnd();
  const onRender = () => {
    const now = performance.now();
    if (window.drawn.menuAt === null && lineText(11) === menuLine) window.drawn.menuAt = now;
    if (window.drawn.enterAt !== null && window.drawn.pageAt === null &&
        lineText(23) === continuePrompt) window.drawn.pageAt = now;
  };
  Object.defineProperty(window, 'term', {
    configurable: true,
    get: () => term,
    set: (value) => {
      term = value;
      term.onRender(onRender);
    },
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function gzipped(file, cache) {
  if (!cache.has(file)) cache.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length);
  return cache.get(file);
}

/// What came before the menu: per file, the bytes on the wire (gzipped where whole).
function bytesBeforeMenu(records, cache) {
  const files = new Map();
  for (const record of records) {
    if (!record.file) continue;
    const name = path.basename(record.file);
    const wire = record.status === 200 ? gzipped(record.file, cache) : record.bytes;
    const entry = files.get(name) ?? { wire: 0, raw: 0, requests: 0 };
    files.set(name, { wire: entry.wire + wire, raw: entry.raw + record.bytes,
      requests: entry.requests + 1 });
  }
  return files;
}

async function loadToMenu(browser, server, texts) {
  const page = await openPage(browser, server.url('index.html'), {
    prepare: (p) => p.evaluateOnNewDocument(recordDrawing, texts.MenuLineNumber,
      texts.ContinuePrompt.trimEnd()),
  });
  await page.waitForFunction(() => window.drawn.menuAt !== null);
  return page;
}

/// Per answer: the time from Enter to the page drawn, and the table's bytes it brought.
async function answerTimes(page, server, texts, count) {
  const largest = 2900000;  // below the table's last index (3.0 million), a full page after
  const times = [];
  const tableBytes = [];
  const tableSoFar = () => server.served.filter((r) => r.file && path.basename(r.file) === 'PR.999')
    .reduce((sum, r) => sum + r.bytes, 0);
  await page.evaluate(() => window.term.focus());
  for (let i = 0; i < count; i++) {
    const index = 2 + Math.floor(Math.random() * largest);
    const before = tableSoFar();
    await page.keyboard.type(texts.KeyIndex);
    await page.waitForFunction((prompt) => window.term.buffer.active
      .getLine(window.term.buffer.active.cursorY).translateToString(true).startsWith(prompt),
    {}, texts.IndexPrompt);
    await page.keyboard.type(String(index));
    await new Promise((resolve) => setTimeout(resolve, 50));
    await page.keyboard.press('Enter');
    const drawn = await (await page.waitForFunction(() => window.drawn.pageAt !== null &&
      window.drawn)).jsonValue();
    times.push(drawn.pageAt - drawn.enterAt);
    await page.keyboard.type('M');
    await page.keyboard.press('Enter');
    tableBytes.push(tableSoFar() - before);
  }
  return { times, tableBytes };
}

async function main() {
  siteFile('index.html');
  const texts = (await nativeTexts()).latin.texts;
  const server = await serve();
  const chromium = await launchBrowser();
  const cache = new Map();
  const menuTimes = [];
  let files = null;
  let answers = { times: [], tableBytes: [] };
  try {
    for (let load = 0; load < options.loads; load++) {
      const from = server.served.length;
      const page = await loadToMenu(chromium.browser, server, texts);
      const drawn = await page.evaluate(() => window.drawn);
      menuTimes.push(drawn.menuAt);
      files ??= bytesBeforeMenu(server.served.slice(from), cache);
      if (load === options.loads - 1) answers = await answerTimes(page, server, texts, options.answers);
      await page.closeAll();
    }
  } finally {
    await chromium.close();
    await server.close();
  }
  const wire = [...files.values()].reduce((sum, f) => sum + f.wire, 0);
  const raw = [...files.values()].reduce((sum, f) => sum + f.raw, 0);
  const detail = [...files.entries()].map(([name, f]) =>
    `${name} ${(f.wire / 1024).toFixed(1)}${f.requests > 1 ? ` (${f.requests} requests)` : ''}`)
    .join(', ');
  const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
  const cached = answers.times.filter((_, i) => answers.tableBytes[i] === 0);
  const met = (ok) => (ok ? 'yes' : 'NO');
  const rows = [
    ['W1', 'bytes loaded before the menu, gzipped (the table by ranges)', kb(wire),
      `raw ${kb(raw)}`, '', '<= 300 KB', met(wire <= BYTES_TARGET)],
    ['W1', 'of which, KB on the wire per file', detail, '', '', 'report', ''],
    ['W2', `opening the page to the menu drawn, median of ${menuTimes.length}`,
      `${median(menuTimes).toFixed(0)} ms`, `max ${Math.max(...menuTimes).toFixed(0)} ms`, '',
      '<= 1 s', met(median(menuTimes) <= MENU_TARGET_MS)],
    ['W3', `Enter to the listing page drawn, median of ${answers.times.length}`,
      `${median(answers.times).toFixed(1)} ms`, `max ${Math.max(...answers.times).toFixed(1)} ms`,
      '', '<= 50 ms', met(median(answers.times) <= PAGE_TARGET_MS)],
    ['W3', `of those, the answers that read no new block, median of ${cached.length}`,
      cached.length ? `${median(cached).toFixed(1)} ms` : '-', '', '', 'report', ''],
    ['W3', `the table's bytes brought by the first answer / by all ${answers.tableBytes.length}`,
      `${kb(answers.tableBytes[0])} / ${kb(answers.tableBytes.reduce((a, b) => a + b, 0))}`,
      `the table ${kb(fs.statSync(siteFile('PR.999')).size)}`, '', 'report', ''],
  ];
  for (const row of rows) console.log(`| ${row.join(' | ')} |`);
}

await main();
