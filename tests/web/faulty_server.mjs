// A server of the tests' own for the table's faults: the site's files as they are, and a
// table at /PR.999 that a server answers well (ranges, a suffix range, strong ETag and
// Last-Modified, If-Range honoured, 416 past the end) until the case's fault says
// otherwise. A fault sees each table request, numbered from 0 (the open's), and may
// answer it its own way; the table's version may change under the page.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { contentType } from '../../web/serve.mjs';

/// The range that a Range header asks for in a file of `size` bytes, as {first, last};
/// null where there is none to honour.
function askedRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(header ?? '');
  if (!match || (match[1] === '' && match[2] === '')) return null;
  if (match[1] === '') return { first: Math.max(0, size - Number(match[2])), last: size - 1 };
  const last = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  return { first: Number(match[1]), last };
}

/// A version of the table as the server gives it: its bytes and its validators.
export function tableVersion(bytes, name, { etag = true, lastModified = true } = {}) {
  return { bytes, etag: etag ? `"${name}-${bytes.length}"` : null,
    lastModified: lastModified ? new Date(Date.UTC(2026, 0, 1 + name.length)).toUTCString() : null };
}

function validatorHeaders(version) {
  const headers = {};
  if (version.etag) headers.ETag = version.etag;
  if (version.lastModified) headers['Last-Modified'] = version.lastModified;
  return headers;
}

/// The well-behaved answer to a table request: {status, headers, body}.
export function goodAnswer(request, version, { ifRange = true } = {}) {
  const size = version.bytes.length;
  const headers = { 'Content-Type': 'application/octet-stream', 'Accept-Ranges': 'bytes',
    ...validatorHeaders(version) };
  let range = askedRange(request.headers.range, size);
  const condition = request.headers['if-range'];
  if (ifRange && range && condition !== undefined &&
      condition !== version.etag && condition !== version.lastModified) range = null;
  if (range && (range.first >= size || range.first > range.last)) {
    return { status: 416, headers: { ...headers, 'Content-Range': `bytes */${size}` },
      body: Buffer.alloc(0) };
  }
  if (!range) return { status: 200, headers, body: version.bytes };
  return { status: 206, body: version.bytes.subarray(range.first, range.last + 1),
    headers: { ...headers, 'Content-Range': `bytes ${range.first}-${range.last}/${size}` } };
}

/// Serves site (a folder) and the table. respond(number, request, server) answers table
/// request `number`: an answer {status, headers, body, cut, hold}, or null for the good
/// one of server.version. `cut`: the body is cut after that many bytes; `hold`: no answer.
/// The server keeps one record a table request: {number, range, ifRange, status, sent},
/// sent being the bytes of the table that the answer holds, [first, last], where it is a
/// 200 or a 206.
export async function serveFaults(site, version, respond = () => null) {
  const held = [];
  const server = { version, requests: [], held, url: null, close: null };
  const answerTable = (request, response) => {
    const number = server.requests.length;
    const record = { number, range: request.headers.range, ifRange: request.headers['if-range'],
      status: null };
    server.requests.push(record);
    const answer = respond(number, request, server) ?? goodAnswer(request, server.version);
    if (answer.hold) {
      held.push(response);
      return;
    }
    record.status = answer.status;
    const body = answer.body ?? Buffer.alloc(0);
    const range = /^bytes (\d+)-\d+\//.exec(answer.headers['Content-Range'] ?? '');
    if (answer.status === 200 || answer.status === 206) {
      const first = range ? Number(range[1]) : 0;
      record.sent = [first, first + (answer.cut ?? body.length) - 1];
    }
    response.writeHead(answer.status, { 'Content-Length': body.length, ...answer.headers });
    if (answer.cut === undefined) {
      response.end(body);
      return;
    }
    response.write(body.subarray(0, answer.cut), () => response.socket.destroy());
  };
  const httpServer = http.createServer((request, response) => {
    const name = decodeURIComponent(request.url.split('?')[0]).replace(/^\/+/, '') || 'index.html';
    if (name === 'PR.999') return answerTable(request, response);
    const file = path.join(site, path.basename(name));
    if (!fs.existsSync(file)) {
      response.writeHead(404, { 'Content-Length': 0 });
      return response.end();
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, { 'Content-Type': contentType(file), 'Content-Length': body.length });
    return response.end(body);
  });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  server.url = (address = '') => new URL(address, `http://127.0.0.1:${httpServer.address().port}/`).href;
  server.close = () => new Promise((resolve) => {
    for (const response of held) response.destroy();
    httpServer.closeAllConnections();
    httpServer.close(resolve);
  });
  return server;
}
