// The site server on a small folder with planted traps: what it serves, what it refuses.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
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
      'date', 'keep-alive'];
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

  test('answers an unsatisfiable or malformed range with 416', async () => {
    const bad = ['bytes=1000-', 'bytes=5000-6000', 'bytes=20-10', 'bytes=-0', 'bytes=abc',
      'bytes=-', 'bytes=1-2-3'];
    for (const range of bad) {
      const response = await get(port, '/PR.999', { Range: range });
      assert.equal(response.status, 416, range);
      assert.equal(response.headers['content-range'], 'bytes */1000', range);
      assert.equal(response.headers['content-type'], 'text/plain; charset=utf-8', range);
    }
    const empty = await get(port, '/empty.txt', { Range: 'bytes=0-' });
    assert.equal(empty.status, 416);
  });

  test('sends the whole file for several ranges or another unit', async () => {
    for (const range of ['bytes=0-1,5-6', 'lines=1-2']) {
      const response = await get(port, '/PR.999', { Range: range });
      assert.equal(response.status, 200, range);
      assert.deepEqual(response.body, TABLE, range);
    }
  });

  test('without ranges, answers every request whole and offers none', async () => {
    for (const range of ['bytes=0-255', 'bytes=5000-']) {
      const response = await get(plainPort, '/PR.999', { Range: range });
      assert.equal(response.status, 200, range);
      assert.equal(response.headers['accept-ranges'], undefined);
      assert.equal(response.headers['content-range'], undefined);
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

/// Waits until the count of the server's descriptors on the file passes `wanted`; the
/// deadline is only a safety net.
async function waitForDescriptors(pid, file, wanted, what) {
  const deadline = Date.now() + 10000;
  for (let count = descriptorsOn(pid, file); !wanted(count); count = descriptorsOn(pid, file)) {
    if (Date.now() > deadline) assert.fail(`${what}: still ${count} descriptors on the file`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/// Requests on one kept-alive connection, each read to its end; resolves to the socket, still
/// open.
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
      { method: 'HEAD' }, { headers: { Range: 'bytes=99999999-' } }]);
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
