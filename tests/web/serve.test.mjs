// The site server on a small folder with planted traps: what it serves, what it refuses.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { serveSite } from '../../web/serve.mjs';

const SERVER = new URL('../../web/serve.mjs', import.meta.url).pathname;
const SECRET = 'outside the site folder';
const TABLE = Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 251));

/// A raw GET (or another method): the path goes out exactly as written, unnormalised.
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

describe('the server as a command', () => {
  function run(args) {
    return spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  }

  test('prints the address it serves on and serves the folder there', async (t) => {
    const fixture = makeSite();
    t.after(() => fs.rmSync(fixture.top, { recursive: true, force: true }));
    const child = run(['--port', '0', fixture.site]);
    t.after(() => child.kill());
    const line = await new Promise((resolve, reject) => {
      child.stdout.once('data', (data) => resolve(data.toString()));
      child.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    });
    const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
    assert.ok(match, line);
    const response = await get(Number(match[1]), '/index.html');
    assert.equal(response.body.toString(), '<p>page</p>');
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
