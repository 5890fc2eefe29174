// The site server on a small folder with planted traps: what it serves, what it refuses.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { serveSite } from '../../web/serve.mjs';

const SERVER = new URL('../../web/serve.mjs', import.meta.url).pathname;
const SECRET = 'outside the site folder';
const TABLE = Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 251));
// A quarter of a second into 2020 (in seconds): an mtime long past, with a fraction.
const PAST = 1577836800.25;
const PAST_DATE = 'Wed, 01 Jan 2020 00:00:00 GMT';

/// A raw GET (or another method): the path goes out exactly as written, unnormalised. The
/// deadline is a safety net for a server that has stopped answering.
function get(port, rawPath, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, path: rawPath, method, headers },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({
          status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks),
        }));
      });
    request.on('error', reject);
    request.setTimeout(10000, () => request.destroy(new Error(`no answer to ${rawPath}`)));
    request.end();
  });
}

/// The server's record of the request with that Range header; it comes once the body is sent,
/// which may be just after the client has read it.
async function servedRecord(served, range) {
  for (let tries = 0; tries < 100; tries++) {
    const record = served.find((r) => r.range === range);
    if (record) return record;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  throw new Error(`no record of the request for ${range}`);
}

function makeSite() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-serve-'));
  const site = path.join(top, 'site');
  fs.mkdirSync(path.join(site, 'empty'), { recursive: true });
  fs.mkdirSync(path.join(site, 'docs'));
  fs.writeFileSync(path.join(top, 'outside.txt'), SECRET);
  fs.mkdirSync(path.join(top, 'outer'));
  fs.writeFileSync(path.join(top, 'outer', 'index.html'), SECRET);
  fs.writeFileSync(path.join(site, 'index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(site, 'docs', 'index.html'), '<p>docs</p>');
  fs.writeFileSync(path.join(site, 'app.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(site, 'app.js'), 'let a;');
  fs.writeFileSync(path.join(site, 'style.css'), 'p {}');
  fs.writeFileSync(path.join(site, 'PR.999'), TABLE);
  fs.writeFileSync(path.join(site, 'empty.txt'), '');
  fs.writeFileSync(path.join(site, 'dated.bin'), TABLE);
  fs.utimesSync(path.join(site, 'dated.bin'), PAST, PAST);
  // Touched an hour ahead of the clock: its date cannot yet tell two versions apart.
  fs.writeFileSync(path.join(site, 'ahead.bin'), TABLE);
  fs.utimesSync(path.join(site, 'ahead.bin'), Date.now() / 1000 + 3600, Date.now() / 1000 + 3600);
  fs.writeFileSync(path.join(site, '.hidden'), SECRET);
  fs.mkdirSync(path.join(site, '.private'));
  fs.writeFileSync(path.join(site, '.private', 'index.html'), SECRET);
  fs.writeFileSync(path.join(site, '.private', 'notes.txt'), SECRET);
  fs.symlinkSync(path.join(top, 'outside.txt'), path.join(site, 'link-out.txt'));
  fs.symlinkSync(path.join(top, 'outer'), path.join(site, 'folder-out'));
  fs.symlinkSync('index.html', path.join(site, 'link-in.html'));
  fs.symlinkSync('.hidden', path.join(site, 'link-hidden.txt'));
  fs.symlinkSync('.private', path.join(site, 'link-private'));
  fs.symlinkSync(path.join(site, '.private', 'notes.txt'), path.join(site, 'link-notes.txt'));
  return { top, site };
}

describe('the site server', () => {
  let fixture, server, plain, port, plainPort;
  const served = [];

  before(async () => {
    fixture = makeSite();
    server = await serveSite({ folder: fixture.site, onServed: (r) => served.push(r) });
    plain = await serveSite({ folder: fixture.site, ranges: false });
    port = server.address().port;
    plainPort = plain.address().port;
  });
  after(() => {
    server.close();
    plain.close();
    fs.rmSync(fixture.top, { recursive: true, force: true });
  });

  test('listens on the loopback address only', () => {
    assert.equal(server.address().address, '127.0.0.1');
  });

  test('serves files with their content types and no special headers', async () => {
    const cases = [
      ['/', 'text/html; charset=utf-8', '<p>page</p>'],
      ['/index.html?program=primeseek737', 'text/html; charset=utf-8', '<p>page</p>'],
      ['/docs/', 'text/html; charset=utf-8', '<p>docs</p>'],
      ['/link-in.html', 'text/html; charset=utf-8', '<p>page</p>'],
      ['/app.wasm', 'application/wasm', '\0asm'],
      ['/app.js', 'text/javascript; charset=utf-8', 'let a;'],
      ['/style.css', 'text/css; charset=utf-8', 'p {}'],
      ['/PR.999', 'application/octet-stream', TABLE.toString()],
      ['/empty.txt', 'text/plain; charset=utf-8', ''],
    ];
    const expectedHeaders = ['accept-ranges', 'connection', 'content-length', 'content-type',
      'date', 'etag', 'keep-alive', 'last-modified'];
    for (const [url, type, body] of cases) {
      const response = await get(port, url);
      assert.equal(response.status, 200, url);
      assert.equal(response.headers['content-type'], type, url);
      assert.equal(response.body.toString(), body, url);
      assert.deepEqual(Object.keys(response.headers).sort(), expectedHeaders, url);
    }
  });

  test('refuses paths out of the folder, links out, folders, dotfiles, links to dotfiles and '
    + 'missing files', async () => {
      const refused = [
        '/../outside.txt', '/docs/../../outside.txt', '/%2e%2e/outside.txt',
        '/%2E%2E%2Foutside.txt', '/docs/..%2f..%2foutside.txt', '/..%5coutside.txt',
        '/link-out.txt', '/folder-out/', '/folder-out/index.html', '/empty', '/empty/',
        '/missing.txt', '/.hidden', '/%2ehidden', '/docs/%00', '/bad%zz', '/./index.html',
        '/link-hidden.txt', '/link-private/', '/link-private/index.html', '/link-notes.txt',
      ];
      for (const url of refused) {
        const response = await get(port, url);
        assert.equal(response.status, 404, url);
        assert.ok(!response.body.toString().includes(SECRET), url);
        assert.ok(!response.body.toString().includes('index.html'), `${url} lists nothing`);
      }
    });

  test('takes GET and HEAD only', async () => {
    const head = await get(port, '/PR.999', {}, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.headers['content-length'], '1000');
    assert.equal(head.body.length, 0);
    const post = await get(port, '/index.html', {}, 'POST');
    assert.equal(post.status, 405);
    assert.equal(post.headers.allow, 'GET, HEAD');
  });

  test('answers byte ranges with 206 and the part asked for', async () => {
    const cases = [
      ['bytes=0-255', 0, 255],
      ['bytes=256-511', 256, 511],
      ['bytes=744-', 744, 999],
      ['bytes=-10', 990, 999],
      ['bytes=-5000', 0, 999],
      ['bytes=990-5000', 990, 999],
      ['bytes=999-999', 999, 999],
    ];
    for (const [range, start, end] of cases) {
      const response = await get(port, '/PR.999', { Range: range });
      assert.equal(response.status, 206, range);
      assert.equal(response.headers['content-range'], `bytes ${start}-${end}/1000`, range);
      assert.equal(response.headers['content-length'], String(end - start + 1), range);
      assert.deepEqual(response.body, TABLE.subarray(start, end + 1), range);
      const record = await servedRecord(served, range);
      assert.deepEqual([record.range, record.status, record.bytes, record.start, record.end],
        [range, 206, end - start + 1, start, end]);
    }
  });

  test('answers a range past the end with 416', async () => {
    const cases = [
      ['/PR.999', 'bytes=1000-', 1000],
      ['/PR.999', 'bytes=5000-6000', 1000],
      ['/PR.999', 'bytes=-0', 1000],
      ['/PR.999', 'bytes=99999999999999999999-', 1000],
      ['/empty.txt', 'bytes=0-', 0],
      ['/empty.txt', 'bytes=-5', 0],
    ];
    for (const [url, range, size] of cases) {
      const response = await get(port, url, { Range: range });
      assert.equal(response.status, 416, `${url} ${range}`);
      assert.equal(response.headers['content-range'], `bytes */${size}`, `${url} ${range}`);
      assert.equal(response.headers['content-type'], 'text/plain; charset=utf-8', range);
    }
  });

  test('ignores an invalid range, several ranges, another unit and a range on HEAD',
    async () => {
      const ignored = ['bytes=5-1', 'bytes=20-10', 'bytes=-', 'bytes=1e3-2e3', 'bytes=abc',
        'bytes=1-2-3', 'bytes=0x10-20', 'bytes=--5', 'bytes=-5-', 'bytes=',
        'bytes=9007199254740993-9007199254740992', 'bytes=0-1,5-6', 'lines=1-2'];
      for (const range of ignored) {
        const response = await get(port, '/PR.999', { Range: range });
        assert.equal(response.status, 200, range);
        assert.equal(response.headers['content-range'], undefined, range);
        assert.deepEqual(response.body, TABLE, range);
      }
      const head = await get(port, '/PR.999', { Range: 'bytes=0-9' }, 'HEAD');
      assert.equal(head.status, 200);
      assert.equal(head.headers['content-length'], '1000');
    });

  test('tags every whole or partial answer with the version of the file', async () => {
    const file = path.join(fixture.site, 'versions.bin');
    fs.writeFileSync(file, TABLE.subarray(0, 100));
    fs.utimesSync(file, PAST, PAST);
    const tagOf = async () => {
      const answers = [await get(port, '/versions.bin'),
        await get(port, '/versions.bin', {}, 'HEAD'),
        await get(port, '/versions.bin', { Range: 'bytes=0-9' })];
      assert.deepEqual(answers.map((a) => a.status), [200, 200, 206]);
      for (const { headers } of answers) {
        assert.match(headers.etag, /^"[^"]+"$/, 'a strong tag');
        assert.equal(headers.etag, answers[0].headers.etag, 'the same tag for one version');
        assert.equal(headers['last-modified'], PAST_DATE);
      }
      return answers[0].headers.etag;
    };
    const replaced = () => {
      const copy = `${file}.new`;
      fs.copyFileSync(file, copy);
      fs.renameSync(copy, file);
    };
    // Each a new version within the same second: the date stays, the tag changes.
    // A nanosecond after PAST: Node sets times to the microsecond only, touch to the nanosecond.
    const later = () => execFileSync('touch', ['-m', '-d', '@1577836800.250000001', file]);
    const changes = [
      ['its mtime a nanosecond later', () => {}],
      ['a byte more at the same mtime', () => fs.appendFileSync(file, 'x')],
      ['another file of the same size and mtime', replaced],
    ];
    const seen = [await tagOf()];
    for (const [change, make] of changes) {
      const before = seen.at(-1);
      make();
      later();
      const tag = await tagOf();
      assert.ok(!seen.includes(tag), `${change}: a new tag, not ${tag}`);
      const stale = await get(port, '/versions.bin', { Range: 'bytes=0-9', 'If-Range': before });
      assert.equal(stale.status, 200, `${change}: the old tag gets the whole file`);
      seen.push(tag);
    }
  });

  test('answers a range under If-Range only for the version it names', async () => {
    const { headers } = await get(port, '/dated.bin');
    const { etag } = headers;
    assert.equal(headers['last-modified'], PAST_DATE);
    const cases = [
      ['the current tag', etag, 'bytes=0-9', 206],
      ['the current tag, weak', `W/${etag}`, 'bytes=0-9', 200],
      ['another tag', '"1-2-3"', 'bytes=0-9', 200],
      ['the tag unquoted', etag.slice(1, -1), 'bytes=0-9', 200],
      ['the Last-Modified date', PAST_DATE, 'bytes=0-9', 206],
      ['a second later', 'Wed, 01 Jan 2020 00:00:01 GMT', 'bytes=0-9', 200],
      ['the same moment written otherwise', 'Wednesday, 01-Jan-20 00:00:00 GMT', 'bytes=0-9', 200],
      ['garbage', 'yesterday', 'bytes=0-9', 200],
      ['the current tag, a range past the end', etag, 'bytes=5000-', 416],
      ['another tag, a range past the end', '"1-2-3"', 'bytes=5000-', 200],
      ['the current tag, an invalid range', etag, 'bytes=5-1', 200],
    ];
    for (const [name, ifRange, range, status] of cases) {
      const response = await get(port, '/dated.bin', { Range: range, 'If-Range': ifRange });
      assert.equal(response.status, status, name);
      if (status === 206) assert.deepEqual(response.body, TABLE.subarray(0, 10), name);
      if (status === 200) assert.deepEqual(response.body, TABLE, name);
    }
  });

  test('takes no date under If-Range for a file changed within the last second', async () => {
    const { headers } = await get(port, '/ahead.bin');
    assert.ok(Date.parse(headers['last-modified']) <= Date.parse(headers.date),
      'a date ahead of the clock is sent as the present');
    const byDate = await get(port, '/ahead.bin',
      { Range: 'bytes=0-9', 'If-Range': headers['last-modified'] });
    assert.equal(byDate.status, 200);
    assert.deepEqual(byDate.body, TABLE);
    const byTag = await get(port, '/ahead.bin', { Range: 'bytes=0-9', 'If-Range': headers.etag });
    assert.equal(byTag.status, 206);
  });

  test('answers a conditional GET for the version the client holds with 304', async () => {
    const { etag } = (await get(port, '/dated.bin')).headers;
    const cases = [
      ['its tag', { 'If-None-Match': etag }, 304],
      ['its tag, weak', { 'If-None-Match': `W/${etag}` }, 304],
      ['its tag in a list', { 'If-None-Match': `"1-2-3", ${etag}` }, 304],
      ['any tag', { 'If-None-Match': '*' }, 304],
      ['another tag', { 'If-None-Match': '"1-2-3"' }, 200],
      ['its date', { 'If-Modified-Since': PAST_DATE }, 304],
      ['a later date', { 'If-Modified-Since': 'Thu, 02 Jan 2020 00:00:00 GMT' }, 304],
      ['an earlier date', { 'If-Modified-Since': 'Tue, 31 Dec 2019 23:59:59 GMT' }, 200],
      ['no date', { 'If-Modified-Since': 'yesterday' }, 200],
      ['another tag and its date', { 'If-None-Match': '"1-2-3"', 'If-Modified-Since': PAST_DATE },
        200],
      ['its tag, with a range', { 'If-None-Match': etag, Range: 'bytes=0-9' }, 304],
    ];
    for (const method of ['GET', 'HEAD']) {
      for (const [name, headers, status] of cases) {
        const response = await get(port, '/dated.bin', headers, method);
        assert.equal(response.status, status, `${method} ${name}`);
        assert.equal(response.headers.etag, etag, `${method} ${name}`);
        assert.equal(response.headers['last-modified'], PAST_DATE, `${method} ${name}`);
        const body = status === 304 || method === 'HEAD' ? Buffer.alloc(0) : TABLE;
        assert.deepEqual(response.body, body, `${method} ${name}`);
      }
    }
  });

  test('without ranges, answers every request whole and offers none', async () => {
    for (const range of ['bytes=0-255', 'bytes=5000-']) {
      const response = await get(plainPort, '/PR.999', { Range: range });
      assert.equal(response.status, 200, range);
      assert.equal(response.headers['accept-ranges'], undefined);
      assert.equal(response.headers['content-range'], undefined);
      assert.match(response.headers.etag, /^"[^"]+"$/, range);
      assert.deepEqual(response.body, TABLE, range);
    }
  });
});

function run(args, { openFiles } = {}) {
  const options = { stdio: ['ignore', 'pipe', 'pipe'] };
  if (openFiles === undefined) return spawn(process.execPath, [SERVER, ...args], options);
  // bash sets the limit and then becomes the server, so that the child's pid is the server's.
  return spawn('bash', ['-c', `ulimit -n ${openFiles} && exec "$0" "$@"`, process.execPath,
    SERVER, ...args], options);
}

/// The server as a child process on a free port, ended when the test ends; the port is read
/// from the line it prints.
async function startServer(t, folder, options) {
  const child = run(['--port', '0', folder], options);
  t.after(() => child.kill());
  const line = await new Promise((resolve, reject) => {
    child.stdout.once('data', (data) => resolve(data.toString()));
    child.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
  assert.ok(match, line);
  return { child, port: Number(match[1]) };
}

/// How many of the process's descriptors are open on the file.
function descriptorsOn(pid, file) {
  const folder = `/proc/${pid}/fd`;
  return fs.readdirSync(folder).filter((fd) => {
    try {
      return fs.readlinkSync(path.join(folder, fd)) === file;
    } catch {
      return false;  // closed while the folder was read
    }
  }).length;
}

/// Waits until `wanted` holds for the count of the server's descriptors on the file; the
/// deadline is only a safety net.
async function waitForDescriptors(pid, file, wanted, what) {
  const deadline = Date.now() + 10000;
  for (let count = descriptorsOn(pid, file); !wanted(count); count = descriptorsOn(pid, file)) {
    if (Date.now() > deadline) assert.fail(`${what}: still ${count} descriptors on the file`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/// Requests on one kept-alive connection, each read to its end; resolves to that socket,
/// still open, and a close() for it.
async function readOnOneConnection(port, requests) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  let socket;
  for (const { method = 'GET', headers = {} } of requests) {
    await new Promise((resolve, reject) => {
      const request = http.request({ host: '127.0.0.1', port, path: '/PR.999', method, headers,
        agent }, (response) => {
        socket = response.socket;
        response.resume();
        response.once('end', resolve);
      });
      request.once('error', reject);
      request.end();
    });
  }
  return { socket, close: () => agent.destroy() };
}

/// Fifty GETs sent at once on one connection and never read, so that all but the first
/// response wait for the socket; then the connection goes.
async function leaveBurstUnread(port, pid, file) {
  const socket = net.connect(port, '127.0.0.1');
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  socket.pause();
  socket.write('GET /PR.999 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'.repeat(50));
  // Two open descriptors: a response waiting behind another holds the file.
  await waitForDescriptors(pid, file, (count) => count >= 2, 'the burst never opened the file');
  socket.destroy();
}

async function leaveHalfway(port) {
  await new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port, path: '/PR.999' }, (response) => {
      response.once('data', () => {
        request.destroy();
        resolve();
      });
    });
    request.once('error', reject);
  });
}

describe('the server as a command', () => {
  test('prints the address it serves on and serves the folder there', async (t) => {
    const fixture = makeSite();
    t.after(() => fs.rmSync(fixture.top, { recursive: true, force: true }));
    const { port } = await startServer(t, fixture.site);
    const response = await get(port, '/index.html');
    assert.equal(response.body.toString(), '<p>page</p>');
  });

  test('closes every file it opens when the answer ends or its connection goes',
    { timeout: 120000 }, async (t) => {
    const fixture = makeSite();
    t.after(() => fs.rmSync(fixture.top, { recursive: true, force: true }));
    // As large as the full table: more than a connection's buffers hold.
    const file = path.join(fs.realpathSync(fixture.site), 'PR.999');
    fs.writeFileSync(file, Buffer.alloc(8353 * 256, 7));
    const { child, port } = await startServer(t, fixture.site, { openFiles: 128 });

    for (let burst = 1; burst <= 3; burst++) {
      await leaveBurstUnread(port, child.pid, file);
      await waitForDescriptors(child.pid, file, (count) => count === 0,
        `after the unread burst ${burst} and its connection closed`);
    }
    await leaveHalfway(port);
    await waitForDescriptors(child.pid, file, (count) => count === 0,
      'after a connection closed halfway through a body');
    const kept = await readOnOneConnection(port, [{}, { headers: { Range: 'bytes=0-99' } },
      { method: 'HEAD' }, { headers: { Range: 'bytes=99999999-' } },
      { headers: { 'If-None-Match': '*' } }]);
    t.after(kept.close);
    await waitForDescriptors(child.pid, file, (count) => count === 0,
      'after answers read to their ends');
    assert.equal(kept.socket.destroyed, false, 'the connection stays open');

    // With no descriptors lost, twenty requests at once are all answered.
    const answers = await Promise.all(Array.from({ length: 20 }, () => get(port, '/PR.999')));
    assert.deepEqual(answers.map((a) => a.status), Array(20).fill(200));
  });

  test('refuses an unknown option and a bad port with its usage', async () => {
    for (const args of [['--open'], ['--port', 'x'], ['--port', '70000']]) {
      const child = run(args);
      let errors = '';
      child.stderr.on('data', (data) => { errors += data; });
      const code = await new Promise((resolve) => child.once('exit', resolve));
      assert.equal(code, 2, args.join(' '));
      assert.match(errors, /usage: node web\/serve\.mjs/, args.join(' '));
    }
  });
});
