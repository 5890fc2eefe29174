// The table over HTTP: read by ranges where the server answers them, fetched once where it
// does not, the site's offline copy made of the same bytes, and a missing table reported
// by the program itself. Also: the page needs no special headers from its server.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { DEADLINE, SITE, TEST_TIME, assertSameCells, engineTest, launchBrowser, native, nativeTexts, openPage,
  runSteps, screenLines, serve, settle, shownAsNative, siteFile, startProgram, type, waitForScreen,
  waitForState } from './harness.mjs';
import { fileDigest, waitForOfflineTable } from './page_helpers.mjs';

const MENU_BUDGET = 16 * 1024;  // bytes of the table before the menu, at most

function tableRequests(served) {
  return served.filter((record) => record.url.split('?')[0].endsWith('/PR.999'));
}

function tableBytes(served) {
  return tableRequests(served).reduce((sum, record) => sum + record.bytes, 0);
}

/// A copy of the site without its table: what a folder without PR.999 serves.
function siteWithoutTable() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-site-'));
  fs.cpSync(SITE, folder, { recursive: true, dereference: true,
    filter: (source) => path.basename(source) !== 'PR.999' });
  return folder;
}

// Runs in the page before its scripts: the module object that the page makes gets the
// table's bytes, fetched under another name, as a Promise.
function handTableBytes(name) {
  Object.defineProperty(window, 'program', {
    configurable: true,
    set(program) {
      program.tableBytes = fetch(name).then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b));
      Object.defineProperty(window, 'program', { value: program, writable: true });
    },
  });
}

async function withBrowser(serverOptions, body) {
  const server = await serve(serverOptions);
  const launched = await launchBrowser();
  try {
    await body(launched.browser, server);
  } finally {
    await launched.close();
    await server.close();
  }
}

/// Waits until the server has sent every byte of the table, each once; the ranges in order.
async function waitForWholeTable(server, size) {
  const end = performance.now() + DEADLINE;
  for (;;) {
    const ranges = tableRequests(server.served).map((r) => [r.start, r.end])
      .sort((a, b) => a[0] - b[0]);
    let next = 0;
    for (const [start, last] of ranges) {
      assert.ok(start >= next, `the table's ranges overlap: ${JSON.stringify(ranges)}`);
      if (start === next) next = last + 1;
    }
    if (next === size) return ranges;
    if (performance.now() > end) throw new Error(`${next} of ${size} bytes sent: ${JSON.stringify(ranges)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const LISTING = ['2', '1000000\r', '\r', 'M\r', '1', '3000000\r'];

/// The offline copy's table is the site's, byte for byte, with the server's validators.
async function assertCopyIsTable(copy, server) {
  const served = await fetch(server.url('PR.999'), { method: 'HEAD' });
  assert.deepEqual(copy && { length: copy.length, sha256: copy.sha256, etag: copy.etag,
    lastModified: copy.lastModified }, { length: fs.statSync(siteFile('PR.999')).size,
    sha256: fileDigest(siteFile('PR.999')), etag: served.headers.get('ETag'),
    lastModified: served.headers.get('Last-Modified') });
}

// Runs in the page before its scripts: the widget takes each write 200 ms late, as a slow
// machine may parse it, and the time of the first drawing that shows the menu is kept.
function slowWidgetNotingTheMenu(menuLine) {
  window.menuDrawnAt = null;
  let term = null;
  Object.defineProperty(window, 'term', {
    configurable: true,
    get: () => term,
    set: (value) => {
      term = value;
      const write = term.write.bind(term);
      term.write = (data, callback) => setTimeout(() => write(data, callback), 200);
      term.onRender(() => {
        const line = term.buffer.active.getLine(11).translateToString(true).trimEnd();
        if (window.menuDrawnAt === null && line === menuLine) window.menuDrawnAt = performance.now();
      });
    },
  });
}

describe('the table', { timeout: TEST_TIME * 5, concurrency: 3 }, () => {
  // The page's worker, installed once the menu shows, makes its offline copy of the bytes
  // that the page read: on a first visit the table comes once.
  test('by ranges: the end before the menu, then the rest in the background, each byte once, ' +
    'and the offline copy made of them', { timeout: TEST_TIME }, async () => {
      const tableSize = fs.statSync(siteFile('PR.999')).size;
      await withBrowser({}, async (browser, server) => {
        const [expected, page] = await Promise.all([native('screen', 'primeseek', ...LISTING),
          startProgram(browser, server)]);
        try {
          // The menu waits only for the table's end: its last record gives the bounds.
          const [first] = tableRequests(server.served);
          assert.equal(first.range, `bytes=-${first.bytes}`, JSON.stringify(first));
          assert.equal(first.end, tableSize - 1, 'the first request is for the end of the table');
          assert.ok(first.bytes <= MENU_BUDGET, `${first.bytes} bytes of the table before the menu`);
          await waitForWholeTable(server, tableSize);
          const copy = await waitForOfflineTable(page);
          const sent = tableRequests(server.served).length;
          const screen = await runSteps(page, LISTING, expected);
          assert.deepEqual(shownAsNative(screen).lines, expected.lines);
          const requests = tableRequests(server.served);
          assert.equal(requests.length, sent, 'an answer asked for the table once it was held');
          for (const record of requests) assert.equal(record.status, 206, JSON.stringify(record));
          await assertCopyIsTable(copy, server);
        } finally {
          await page.closeAll();
        }
      });
    });

  // Held blocks are read without a sleep, which would hand the widget the page in parts.
  test('once held, an answer reaches the terminal as one write', { timeout: TEST_TIME }, async () => {
    const tableSize = fs.statSync(siteFile('PR.999')).size;
    await withBrowser({}, async (browser, server) => {
      const page = await startProgram(browser, server);
      try {
        await waitForWholeTable(server, tableSize);
        await runSteps(page, [page.texts.KeyIndex, '2000000']);
        await page.evaluate(() => {
          window.writes = [];
          const write = window.term.write.bind(window.term);
          window.term.write = (data, callback) => {
            window.writes.push(data.length);
            return write(data, callback);
          };
        });
        await type(page, '\r');
        await waitForScreen(page, (_, lines) => lines[1].trimStart().startsWith('2000000 ') &&
          lines[23].startsWith(page.texts.ContinuePrompt.trimEnd()), 'the listing from index 2000000');
        assert.equal((await page.evaluate(() => window.writes)).length, 1);
      } finally {
        await page.closeAll();
      }
    });
  });

  // The answers are the same when each request waits: the background and the reads meet.
  engineTest('under a slow network (40 ms, 10 Mbit/s), lists as the native program does',
    { timeout: TEST_TIME, needs: ['network-emulation'] }, async () => {
      await withBrowser({}, async (browser, server) => {
        const emulate = async (p) => {
          const session = await p.createCDPSession();
          await session.send('Network.enable');
          await session.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
            downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
        };
        const [expected, page] = await Promise.all([native('screen', 'primeseek', ...LISTING),
          startProgram(browser, server, { prepare: emulate })]);
        try {
          const screen = await runSteps(page, LISTING, expected);
          assertSameCells(screen, expected);
          assert.deepEqual(shownAsNative(screen).lines, expected.lines);
        } finally {
          await page.closeAll();
        }
      });
    });

  test('from a server without ranges is fetched once, whole', { timeout: TEST_TIME }, async () => {
    const tableSize = fs.statSync(siteFile('PR.999')).size;
    await withBrowser({ ranges: false }, async (browser, server) => {
      const [expected, page] = await Promise.all([native('screen', 'primeseek', ...LISTING),
        startProgram(browser, server)]);
      try {
        const screen = await runSteps(page, LISTING, expected);
        assert.deepEqual(shownAsNative(screen), { lines: expected.lines,
          cursor: { line: expected.cursor.line, column: expected.cursor.column } });
        const copy = await waitForOfflineTable(page);
        const requests = tableRequests(server.served);
        assert.deepEqual(requests.map((r) => [r.status, r.bytes]), [[200, tableSize]]);
        await assertCopyIsTable(copy, server);
      } finally {
        await page.closeAll();
      }
    });
  });

  // The rest of the table waits for the menu to be drawn, however late the widget draws it.
  engineTest('before the menu is drawn, only the table\'s end is asked for',
    { timeout: TEST_TIME, needs: ['init-script'] }, async () => {
      const tableSize = fs.statSync(siteFile('PR.999')).size;
      await withBrowser({}, async (browser, server) => {
        const menuLine = (await nativeTexts()).latin.texts.MenuLineNumber;
        const page = await startProgram(browser, server,
          { prepare: (p) => p.evaluateOnNewDocument(slowWidgetNotingTheMenu, menuLine) });
        try {
          await waitForWholeTable(server, tableSize);
          const starts = await page.evaluate(() => ({ menu: window.menuDrawnAt,
            table: performance.getEntriesByType('resource')
              .filter((entry) => new URL(entry.name).pathname.endsWith('/PR.999'))
              .map((entry) => entry.startTime) }));
          assert.ok(starts.menu !== null, 'the menu was drawn');
          assert.ok(starts.table.length > 1, JSON.stringify(starts));
          assert.deepEqual(starts.table.filter((start) => start < starts.menu).length, 1,
            `the table's requests that started before the menu was drawn: ${JSON.stringify(starts)}`);
        } finally {
          await page.closeAll();
        }
      });
    });

  engineTest('handed over by the page (Module.tableBytes) is read with no request',
    { timeout: TEST_TIME, needs: ['init-script'] }, async () => {
      const folder = siteWithoutTable();
      fs.copyFileSync(siteFile('PR.999'), path.join(folder, 'bytes.bin'));
      try {
        await withBrowser({ folder }, async (browser, server) => {
          const [expected, page] = await Promise.all([native('screen', 'primeseek', ...LISTING),
            startProgram(browser, server,
              { prepare: (p) => p.evaluateOnNewDocument(handTableBytes, 'bytes.bin') })]);
          try {
            const screen = await runSteps(page, LISTING, expected);
            assert.deepEqual(shownAsNative(screen).lines, expected.lines);
            assert.deepEqual(tableRequests(server.served), []);
          } finally {
            await page.closeAll();
          }
        });
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

  test('missing gets the program\'s own report, as natively in a folder without it',
    { timeout: TEST_TIME }, async () => {
      const folder = siteWithoutTable();
      try {
        await withBrowser({ folder }, async (browser, server) => {
          const [expected, page] = await Promise.all([native('screen', '--no-table', 'primeseek'),
            openPage(browser, server.url('index.html'))]);
          try {
            assert.match(expected.lines.join('\n'), /Error 63/);
            await waitForState(page, 'ended');
            assert.deepEqual(screenLines(await settle(page)), expected.lines);
            assert.equal(await page.$eval('#ended', (e) => e.checkVisibility()), true);
          } finally {
            await page.closeAll();
          }
        });
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

  test('named by ?table= and missing there gets the same report', { timeout: TEST_TIME },
    async () => {
      await withBrowser({}, async (browser, server) => {
        const [expected, page] = await Promise.all([native('screen', '--no-table', 'primeseek'),
          openPage(browser, server.url('index.html?table=no-such-table.999'))]);
        try {
          await waitForState(page, 'ended');
          assert.deepEqual(screenLines(await settle(page)), expected.lines);
          assert.ok(server.served.some((r) => r.url.startsWith('/no-such-table.999') && r.status === 404));
          assert.equal(tableRequests(server.served).length, 0);
        } finally {
          await page.closeAll();
        }
      });
    });
});

describe('the page without special headers', { timeout: TEST_TIME * 2 }, () => {
  test('starts and lists, not cross-origin isolated', { timeout: TEST_TIME }, async () => {
    await withBrowser({}, async (browser, server) => {
      const document = await fetch(server.url('index.html'));
      assert.equal(document.status, 200);
      for (const name of ['cross-origin-opener-policy', 'cross-origin-embedder-policy']) {
        assert.equal(document.headers.get(name), null, name);
      }
      const page = await startProgram(browser, server);
      try {
        assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
        const steps = [page.texts.KeyIndex, '1000\r'];
        await runSteps(page, steps);
        await waitForScreen(page, (_, lines) => lines[1].trimStart().startsWith('1000 '),
          'the listing from index 1000');
      } finally {
        await page.closeAll();
      }
    });
  });
});
