// Offline once visited, and installable: after a first visit the worker holds a copy of
// the site, so that with the server stopped a reload shows the menu and lists cell by cell;
// a new version of the site shows at the next visit and replaces the copy, its table the
// site's own; the worker keeps no table but the site's, and answers ranges of its copy as
// a server answers them of the file; the manifest names
// icons that exist in the sizes it gives. The site is served from a folder below the
// root, as a school's web space may hold it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

import { NATIVE_BUILD, ROOT, SITE, TEST_TIME, assertSameCells, launchBrowser, native, runSteps, serve,
  waitForScreen, waitForState } from './harness.mjs';
import { copySite, fileDigest, openProgram, waitForOfflineTable, waitInPage } from './page_helpers.mjs';

const FOLDER = 'school/primes';  // where the site lies below the server's root
const LISTING = ['1', '1000\r'];

/// The site copied below a server's root, served, and a browser: closed by close().
async function siteBelowRoot() {
  const copy = copySite(undefined, { inside: FOLDER });
  const server = await serve({ folder: copy.folder });
  const chromium = await launchBrowser();
  return {
    copy, server, browser: chromium.browser,
    address: (name = 'index.html') => server.url(`${FOLDER}/${name}`),
    async close() {
      await chromium.close();
      await server.close();
      copy.remove();
    },
  };
}

/// The menu again at the page's address, from wherever the browser takes it.
async function reopen(page) {
  await page.goto(await page.url(), { waitUntil: 'load' });
  await waitForScreen(page, (_, lines) => lines.includes(page.texts.MenuLineNumber), 'the menu');
  await waitForState(page, 'running');
  await page.evaluate(() => window.term.focus());
}

const kSiteLine = /^const kSite = (.*);$/m;

/// Another sound table than the site's: the primes up to a million, by the native build's
/// primetable, in a temporary folder of its own.
async function otherTable() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-table-'));
  try {
    const file = path.join(folder, 'PR.999');
    await promisify(execFile)(path.join(NATIVE_BUILD, 'primetable'),
      ['build', '--limit', '1000000', '-o', file]);
    return fs.readFileSync(file);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

/// A new version of the copied site: index.html with a line more, the table replaced by
/// newTable where it is given, and its worker made again by the build's own script.
async function newVersion(site, newTable) {
  const index = path.join(site, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
    .replace('</aside>', '<p id="new-version">The second version.</p>\n</aside>'));
  if (newTable) fs.writeFileSync(path.join(site, 'PR.999'), newTable);
  const { files } = JSON.parse(kSiteLine.exec(fs.readFileSync(path.join(site, 'service-worker.js'), 'utf8'))[1]);
  await promisify(execFile)(process.execPath, [path.join(ROOT, 'web/tools/service_worker.mjs'),
    path.join(ROOT, 'web/service-worker.js'), site, path.join(site, 'service-worker.js'), ...files]);
}

function hasNewVersion(page) {
  return page.evaluate(() => document.getElementById('new-version') !== null);
}

describe('offline once visited', { timeout: TEST_TIME * 6, concurrency: 3 }, () => {
  test('with the server stopped, a reload shows the menu and a listing cell by cell',
    { timeout: TEST_TIME }, async () => {
      const run = await siteBelowRoot();
      try {
        const [expected, page] = await Promise.all([native('screen', 'primeseek', ...LISTING),
          openProgram(run.browser, run.address())]);
        await waitForOfflineTable(page);
        await run.server.close();
        await reopen(page);
        assertSameCells(await runSteps(page, LISTING, expected), expected);
      } finally {
        await run.close();
      }
    });

  // The new version's worker takes the table from the old copy where it is the same, and
  // fetches it whole, once, where it has changed: its copy is always the site's table.
  const versions = [['the page changed', false], ['the page and the table changed', true]];
  for (const [name, tableChanged] of versions) {
    test(`a new version of the site (${name}) shows at the next visit and replaces the copy`,
      { timeout: TEST_TIME }, async () => {
        const run = await siteBelowRoot();
        try {
          const page = await openProgram(run.browser, run.address());
          const { name: first } = await waitForOfflineTable(page);
          assert.equal(await hasNewVersion(page), false);
          await newVersion(run.copy.site, tableChanged ? await otherTable() : null);
          const tableFile = path.join(run.copy.site, 'PR.999');
          const since = run.server.served.length;
          await reopen(page);
          assert.equal(await hasNewVersion(page), true, 'the next visit shows the new version');
          const copies = await waitInPage(page, async (old) => {
            const names = await caches.keys();
            const index = names.length === 1 && names[0] !== old ? await caches.match('index.html') : null;
            return index && (await index.text()).includes('new-version') ? names : null;
          }, 'the new copy in place of the old', first);
          assert.equal(copies.length, 1);
          const copy = await waitForOfflineTable(page);
          assert.equal(copy.sha256, fileDigest(tableFile), 'the new copy holds the site\'s table');
          // The worker's own request is for the whole file; the page, still reading the
          // version that it opened, may ask for ranges while the copies change over.
          const fetched = run.server.served.slice(since)
            .filter((r) => r.url.endsWith('/PR.999') && r.range === undefined);
          assert.deepEqual(fetched.map((r) => [r.status, r.bytes]),
            tableChanged ? [[200, fs.statSync(tableFile).size]] : []);
          await run.server.close();
          await reopen(page);
          assert.equal(await hasNewVersion(page), true, 'offline, the copy is the new version');
        } finally {
          await run.close();
        }
      });
  }

  test('the worker keeps only the site\'s own table, as the page hands it over',
    { timeout: TEST_TIME }, async () => {
      const run = await siteBelowRoot();
      try {
        // The page reads a copy of the table under another name, which the worker does not
        // keep: only the hand-overs below can bring PR.999 into the copy, in their order.
        fs.copyFileSync(path.join(run.copy.site, 'PR.999'), path.join(run.copy.site, 'other.999'));
        const page = await openProgram(run.browser, run.address('index.html?table=other.999'));
        await waitInPage(page, () => navigator.serviceWorker.controller !== null, 'the worker');
        const tag = '"handed-over"';
        await page.evaluate(async (etag) => {
          const bytes = new Uint8Array(await (await fetch('PR.999', { cache: 'no-store' })).arrayBuffer());
          const changed = bytes.slice();
          changed[changed.length >> 1] ^= 1;
          const url = new URL('PR.999', location.href).href;
          const handOver = (table) => navigator.serviceWorker.controller.postMessage({ table });
          handOver({ url, bytes: changed, etag: '"one-bit"', lastModified: null });
          handOver({ url, bytes: bytes.subarray(0, bytes.length - 256), etag: '"short"', lastModified: null });
          handOver({ url: new URL('other.999', location.href).href, bytes, etag: '"other"', lastModified: null });
          handOver({ url, bytes, etag, lastModified: 'Wed, 21 Oct 2015 07:28:00 GMT' });
        }, tag);
        const copy = await waitForOfflineTable(page);
        assert.deepEqual(copy && { sha256: copy.sha256, etag: copy.etag, lastModified: copy.lastModified },
          { sha256: fileDigest(path.join(run.copy.site, 'PR.999')), etag: tag,
            lastModified: 'Wed, 21 Oct 2015 07:28:00 GMT' });
      } finally {
        await run.close();
      }
    });

  test('the worker answers ranges of its copy as a server does, If-Range honoured',
    { timeout: TEST_TIME }, async () => {
      const table = fs.readFileSync(path.join(SITE, 'PR.999'));
      const size = table.length;
      const tag = '"copy-1"';
      const date = 'Wed, 21 Oct 2015 07:28:00 GMT';
      const whole = [200, null, 0, size - 1];
      // Request headers, then status, Content-Range and the bytes that the body holds.
      const cases = [
        [{}, ...whole],
        [{ Range: 'bytes=0-99' }, 206, `bytes 0-99/${size}`, 0, 99],
        [{ Range: `bytes=${size - 10}-` }, 206, `bytes ${size - 10}-${size - 1}/${size}`, size - 10, size - 1],
        [{ Range: 'bytes=-10' }, 206, `bytes ${size - 10}-${size - 1}/${size}`, size - 10, size - 1],
        // The open's own request: the last block.
        [{ Range: 'bytes=-4096' }, 206, `bytes ${size - 4096}-${size - 1}/${size}`, size - 4096, size - 1],
        [{ Range: 'bytes=-4096', 'If-Range': tag }, 206, `bytes ${size - 4096}-${size - 1}/${size}`,
          size - 4096, size - 1],
        [{ Range: `bytes=100-${size + 5}` }, 206, `bytes 100-${size - 1}/${size}`, 100, size - 1],
        [{ Range: `bytes=${size}-` }, 416, `bytes */${size}`, 0, -1],
        [{ Range: 'bytes=0-9,20-29' }, ...whole],
        [{ Range: 'bytes=50-40' }, ...whole],
        [{ Range: 'bytes=4096-8191', 'If-Range': tag }, 206, `bytes 4096-8191/${size}`, 4096, 8191],
        [{ Range: 'bytes=4096-8191', 'If-Range': '"copy-2"' }, ...whole],
        [{ Range: 'bytes=4096-8191', 'If-Range': `W/${tag}` }, ...whole],
        [{ Range: 'bytes=4096-8191', 'If-Range': date }, 206, `bytes 4096-8191/${size}`, 4096, 8191],
        [{ Range: 'bytes=4096-8191', 'If-Range': 'Thu, 22 Oct 2015 07:28:00 GMT' }, ...whole],
      ];
      const run = await siteBelowRoot();
      try {
        const page = await openProgram(run.browser, run.address());
        const { name: copy } = await waitForOfflineTable(page);
        // The copy as a server with validators gave it.
        await page.evaluate(async (name, validators) => {
          const cache = await caches.open(name);
          const old = await cache.match('PR.999');
          const headers = new Headers(old.headers);
          for (const [key, value] of Object.entries(validators)) headers.set(key, value);
          await cache.put('PR.999', new Response(await old.arrayBuffer(), { headers }));
        }, copy, { ETag: tag, 'Last-Modified': date });
        const answers = await page.evaluate(async (requests) => Promise.all(requests.map(async (headers) => {
          const response = await fetch('PR.999', { headers, cache: 'no-store' });
          const body = new Uint8Array(await response.arrayBuffer());
          const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
          return { status: response.status, range: response.headers.get('Content-Range'),
            length: response.headers.get('Content-Length'), tag: response.headers.get('ETag'),
            date: response.headers.get('Last-Modified'), bytes: body.length,
            digest: [...digest].map((b) => b.toString(16).padStart(2, '0')).join('') };
        })), cases.map(([headers]) => headers));
        cases.forEach(([headers, status, range, first, last], i) => {
          const body = table.subarray(first, last + 1);
          const expected = { status, range, length: String(body.length),
            tag: status === 416 ? answers[i].tag : tag, date: status === 416 ? answers[i].date : date,
            bytes: body.length, digest: crypto.createHash('sha256').update(body).digest('hex') };
          assert.deepEqual(answers[i], expected, JSON.stringify(headers));
        });
      } finally {
        await run.close();
      }
    });

  test('the manifest names the icons, in the sizes that their files have', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(SITE, 'manifest.json'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.name && manifest.short_name && manifest.start_url);
    assert.doesNotMatch(manifest.start_url, /^\/|:/, 'the start is relative to the manifest');
    const sizes = manifest.icons.map((icon) => {
      const png = fs.readFileSync(path.join(SITE, icon.src));
      assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG', icon.src);
      assert.equal(icon.type, 'image/png');
      const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
      assert.equal(icon.sizes, `${width}x${height}`, icon.src);
      return `${icon.sizes} ${icon.purpose}`;
    });
    for (const wanted of ['192x192 any', '512x512 any', '512x512 maskable']) {
      assert.ok(sizes.includes(wanted), `${wanted} among ${sizes}`);
    }
    const index = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
    assert.match(index, /<link rel="manifest" href="manifest.json">/);
    assert.match(index, /<link rel="apple-touch-icon" href="icon-180.png">/);
    assert.equal(fs.readFileSync(path.join(SITE, 'icon-180.png')).readUInt32BE(16), 180);
  });
});
