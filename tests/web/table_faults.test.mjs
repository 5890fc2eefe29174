// The table through a server that misbehaves: short answers in each of their three forms,
// server errors, ranges dropped halfway, the file replaced under the page, answers that
// never come. Each case either lists, every prime on the screen the sieve's, or ends in
// the program's own report, or quietly at the break key; never with a wrong prime.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { DEADLINE, NATIVE_BUILD, SITE, TEST_TIME, launchBrowser, nativeTexts, openPage,
  screenLines, settle, siteFile, type, waitForScreen, waitForState } from './harness.mjs';
import { goodAnswer, serveFaults, tableVersion } from './faulty_server.mjs';

const run = promisify(execFile);
const LIMIT = 2000000;  // the primes of table A; a small table keeps the cases quick
const INDEX = 100380;   // a listing well inside it
const TIMEOUT = 15000;  // ms that the page waits for an answer
const AT_OPEN = 110;    // the report's call sites: the table open, the record read
const AT_READ = 120;

/// The odd primes up to limit: index n (from 2) holds odd[n - 2].
function oddPrimes(limit) {
  const composite = new Uint8Array(limit + 1);
  const primes = [];
  for (let n = 3; n <= limit; n += 2) {
    if (composite[n]) continue;
    primes.push(n);
    for (let m = n * n; m <= limit; m += 2 * n) composite[m] = 1;
  }
  return primes;
}

/// The table's records with other splits than primetable's greedy ones: each record holds
/// only as many gap codes as fit in `nibbles` of its 500 nibbles. Every bit of the layout
/// is checked by `primetable check` before use.
function resplitTable(primes, records, nibbles) {
  const values = [-1, 1, ...primes];
  const table = Buffer.alloc(records * 256);
  let index = 0;
  for (let record = 0; record < records; record++) {
    const codes = [];
    while (index + 1 < values.length) {
      const gap = values[index + 1] - values[index];
      const code = gap <= 16 ? [(gap - 2) / 2] : [8 + ((gap - 18) / 2) % 8, Math.floor((gap - 18) / 16)];
      if (codes.length + code.length > nibbles) break;
      codes.push(...code);
      index++;
    }
    const at = record * 256;
    table.writeUIntLE(index, at, 3);
    table.writeUIntLE(values[index], at + 3, 3);
    codes.forEach((nibble, i) => { table[at + 6 + (i >> 1)] |= nibble << (4 * (i & 1)); });
  }
  return table;
}

async function makeTables(folder, primes) {
  const tool = path.join(NATIVE_BUILD, 'primetable');
  const build = async (limit, name) => {
    const file = path.join(folder, name);
    await run(tool, ['build', '--limit', String(limit), '-o', file]);
    return fs.readFileSync(file);
  };
  const a = await build(LIMIT, 'a.999');
  const shorter = await build(LIMIT / 2, 'shorter.999');
  const other = resplitTable(primes, a.length / 256, 400);
  fs.writeFileSync(path.join(folder, 'other.999'), other);
  await run(tool, ['check', path.join(folder, 'other.999')]);
  assert.equal(other.length, a.length);
  assert.notDeepEqual(other.subarray(0, 256), a.subarray(0, 256), 'the records differ');
  return { a: tableVersion(a, 'a'), other: tableVersion(other, 'other'),
    shorter: tableVersion(shorter, 'shorter') };
}

// The faults, each made from the good answer to the request.
const half = (answer) => Math.floor(answer.body.length / 2);
const FAULTS = {
  // A 206 for fewer bytes than asked, said honestly in its Content-Range.
  honestShort: (answer) => {
    const [, first, , size] = /bytes (\d+)-(\d+)\/(\d+)/.exec(answer.headers['Content-Range'])
      .map(Number);
    const body = answer.body.subarray(0, half(answer));
    return { ...answer, body,
      headers: { ...answer.headers, 'Content-Range': `bytes ${first}-${first + body.length - 1}/${size}` } };
  },
  // The Content-Range of the whole range, a Content-Length and a body of half of it.
  shortLength: (answer) => ({ ...answer, body: answer.body.subarray(0, half(answer)) }),
  // The whole length announced, the connection cut halfway through the body.
  cut: (answer) => ({ ...answer, cut: half(answer) }),
  serverError: () => ({ status: 500, headers: {}, body: Buffer.from('500 Internal Server Error\n') }),
};

/// respond() for a fault on the requests that `which` picks, from the open's on.
function faulty(fault, which) {
  return (number, request, server) => {
    if (!which(number)) return null;
    return fault(goodAnswer(request, server.version));
  };
}

const onceAfterOpen = (number) => number === 1;
const alwaysAfterOpen = (number) => number >= 1;
const onceAtOpen = (number) => number === 0;
const always = () => true;

/// The table's version from the request after the open on: version(tables).
function replacedAfterOpen(version, options) {
  return (number, request, server, tables) => {
    if (number === 0) return null;
    server.version = version(tables);
    return goodAnswer(request, server.version, options);
  };
}

/// Whether the answers so far have sent every byte of the table.
function sentWhole(server) {
  const ranges = server.requests.filter((r) => r.sent).map((r) => r.sent)
    .sort((x, y) => x[0] - y[0]);
  let next = 0;
  for (const [first, last] of ranges) if (first <= next) next = Math.max(next, last + 1);
  return next >= server.version.bytes.length;
}

const REPORT = /^Error (\d+) {2}at pgm-ctr: (\d+)$/;

/// Every prime that the screen lists, checked against the sieve; the rows checked.
function checkPrimes(lines, primes) {
  let rows = 0;
  for (const line of lines) {
    if (!/^ *\d+( +\d+){1,8}$/.test(line)) continue;
    const [index, ...listed] = line.trim().split(/ +/).map(Number);
    listed.forEach((prime, k) => assert.equal(prime, primes[index + k - 2],
      `index ${index + k} shows ${prime}, the prime there is ${primes[index + k - 2]}:\n${lines.join('\n')}`));
    rows++;
  }
  return rows;
}

function reports(lines) {
  return lines.filter((line) => REPORT.test(line));
}

const hold = (number) => (number >= 1 ? { hold: true } : null);
const dated = (bytes, name) => tableVersion(bytes, name, { etag: false });

// Each case: how the server answers (respond(number, request, server, tables)), what the
// page must show: 'lists' (both pages, every prime right), a report [error, call site]
// ([[errors], call site] where the browser decides which of them), or 'quiet' (ended by
// the break key while the read waited, no report); and, where it is not table a with both
// validators, the version that the page opens.
const CASES = [
  ['a short 206 with an honest Content-Range, once', faulty(FAULTS.honestShort, onceAfterOpen), 'lists'],
  ['a short 206 with a Content-Length below its Content-Range, once',
    faulty(FAULTS.shortLength, onceAfterOpen), 'lists'],
  ['a 206 whose body the network cuts, once', faulty(FAULTS.cut, onceAfterOpen), 'lists'],
  ['a 500, once', faulty(FAULTS.serverError, onceAfterOpen), 'lists'],
  ['the open\'s answer short, once', faulty(FAULTS.honestShort, onceAtOpen), 'lists'],
  ['short 206s with honest Content-Ranges, always', faulty(FAULTS.honestShort, alwaysAfterOpen),
    [72, AT_READ]],
  ['short 206s with Content-Lengths below their Content-Ranges, always',
    faulty(FAULTS.shortLength, alwaysAfterOpen), [72, AT_READ]],
  // The browser may fail a cut answer as a whole, before the page sees its body: WebKit
  // does at times, and the page takes that for no answer (71) rather than a short one (72).
  ['206s whose bodies the network cuts, always', faulty(FAULTS.cut, alwaysAfterOpen),
    [[71, 72], AT_READ]],
  ['500s, always', faulty(FAULTS.serverError, alwaysAfterOpen), [57, AT_READ]],
  ['the open\'s answers short, always', faulty(FAULTS.shortLength, always), [72, AT_OPEN]],
  ['ranges dropped after the open: the whole file with 200', (number, request, server) =>
    (number >= 1 ? goodAnswer({ headers: {} }, server.version) : null), 'lists'],
  ['the file replaced by another sound table of the same size',
    replacedAfterOpen((t) => t.other), [72, AT_READ]],
  ['the file replaced by another of the same size, If-Range ignored',
    replacedAfterOpen((t) => t.other, { ifRange: false }), [72, AT_READ]],
  ['the file replaced by another of the same size, both only dated',
    replacedAfterOpen((t) => dated(t.other.bytes, 'other')), [72, AT_READ],
    (t) => dated(t.a.bytes, 'a')],
  ['the file replaced by a shorter one', replacedAfterOpen((t) => t.shorter), [72, AT_READ]],
  ['the file replaced once the page holds it whole', (number, request, server, tables) => {
    if (sentWhole(server)) server.version = tables.other;
    return null;
  }, 'lists'],
  ['no answer after the open, the break key pressed while the read waits', hold, 'quiet'],
  ['no answer after the open for 15 s', hold, [71, AT_READ]],
];

describe('the table from a server that misbehaves', { timeout: TEST_TIME * 6, concurrency: 6 }, () => {
  let folder, tables, primes, launched, texts;
  // The cases' servers, closed at the end should a case's own close never come.
  const servers = new Set();

  before(async () => {
    siteFile('index.html');
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-faults-'));
    primes = oddPrimes(LIMIT);
    tables = await makeTables(folder, primes);
    texts = (await nativeTexts()).latin.texts;
    launched = await launchBrowser();
  });
  after(async () => {
    await Promise.all([...servers].map((server) => server.close()));
    await launched?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  // The index asked for, the first page, then the next one.
  async function list(page, server, outcome) {
    await type(page, texts.KeyIndex);
    await waitForScreen(page, (_, lines) => lines[12] === texts.IndexPrompt, 'the index prompt');
    await type(page, `${INDEX}\r`);
    if (outcome === 'quiet') {
      // The answer's first read waits: the screen stays as the Enter left it.
      const before = screenLines(await settle(page));
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
      assert.ok(server.held.length > 0, 'no request waits for its answer');
      await page.keyboard.down('Control');
      await page.keyboard.press('Backslash');
      await page.keyboard.up('Control');
      await waitForState(page, 'ended');
      return { before, lines: screenLines(await settle(page)) };
    }
    if (outcome !== 'lists') {
      await waitForState(page, 'ended', TIMEOUT + DEADLINE);
      return { lines: screenLines(await settle(page)) };
    }
    const first = await waitForScreen(page, (_, lines) => lines[1].trimStart().startsWith(`${INDEX} `) &&
      lines[23].startsWith(texts.ContinuePrompt.trimEnd()), 'the first page');
    const pages = [screenLines(first)];
    await type(page, '\r');
    const next = await waitForScreen(page, (_, lines) =>
      lines[1].trimStart().startsWith(`${INDEX + 176} `) &&
      lines[23].startsWith(texts.ContinuePrompt.trimEnd()), 'the next page');
    pages.push(screenLines(next));
    return { pages, lines: pages[1] };
  }

  for (const [name, respond, outcome, opens = (t) => t.a] of CASES) {
    test(name, { timeout: TEST_TIME }, async () => {
      const opened = opens(tables);
      const server = await serveFaults(SITE, opened,
        (number, request, self) => respond(number, request, self, tables));
      servers.add(server);
      let page;
      try {
        page = await openPage(launched.browser, server.url('index.html'));
        const start = await waitForScreen(page, (_, lines) => lines.includes(texts.MenuLineNumber) ||
          reports(lines).length > 0, 'the menu, or a report');
        let shown;
        if (screenLines(start).includes(texts.MenuLineNumber)) {
          await page.evaluate(() => window.term.focus());
          shown = await list(page, server, outcome);
        } else {
          await waitForState(page, 'ended');
          shown = { lines: screenLines(await settle(page)) };
        }
        for (const lines of shown.pages ?? [shown.lines]) checkPrimes(lines, primes);
        if (outcome === 'lists') {
          assert.ok(shown.pages, `no listing:\n${shown.lines.join('\n')}`);
          for (const lines of shown.pages) assert.equal(checkPrimes(lines, primes), 22, lines.join('\n'));
          assert.deepEqual(reports(shown.lines), []);
        } else if (outcome === 'quiet') {
          assert.deepEqual(shown.lines, shown.before, 'the break left the screen as it was');
          assert.deepEqual(reports(shown.lines), []);
        } else {
          const [errors, site] = outcome;
          const allowed = [errors].flat().map((error) => `Error ${error}  at pgm-ctr: ${site}`);
          const shownReports = reports(shown.lines);
          assert.ok(shownReports.length === 1 && allowed.includes(shownReports[0]),
            shown.lines.join('\n'));
        }
        // Every request after the open's names the version that the open saw.
        for (const record of server.requests.filter((r) => !r.range.startsWith('bytes=-'))) {
          assert.equal(record.ifRange, opened.etag ?? opened.lastModified, JSON.stringify(record));
        }
      } finally {
        await page?.closeAll();
        servers.delete(server);
        await server.close();
      }
    });
  }
});
