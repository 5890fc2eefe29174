// A small static server for trying the site folder: loopback only, byte ranges, every file's
// answer tagged with the version it holds, no special headers. It serves regular files inside
// the folder and refuses everything else.
//   node web/serve.mjs [--port N] [--no-ranges] [FOLDER]   (FOLDER: build-web/site)
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';

const HOST = '127.0.0.1';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

export function contentType(file) {
  return CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

/// The path's segments once decoded, or null where one could lead outside the folder or
/// to a hidden file: "..", ".", a dotfile, a backslash, a NUL, an undecodable escape.
function safeSegments(rawPath) {
  const segments = [];
  for (const raw of rawPath.split('/')) {
    let segment;
    try {
      segment = decodeURIComponent(raw);
    } catch {
      return null;
    }
    if (segment.startsWith('.') || /[\\/\0]/.test(segment)) return null;
    if (segment !== '') segments.push(segment);
  }
  return segments;
}

/// The byte range that a Range header asks for within a file of `size` bytes: {start, end}
/// (inclusive); null to send the whole file, for no header, another unit, several ranges or
/// an invalid range (ignored, not refused); or 'unsatisfiable' for one that starts at or past
/// the end.
function parseRange(header, size) {
  const bounds = /^bytes=(\d*)-(\d*)$/i.exec(header ?? '');
  if (!bounds || (bounds[1] === '' && bounds[2] === '')) return null;
  // BigInt: the bounds are compared exactly, however many digits they have.
  const [first, last] = bounds.slice(1).map((bound) => (bound === '' ? null : BigInt(bound)));
  const length = BigInt(size);
  if (first === null) {
    if (last === 0n || length === 0n) return 'unsatisfiable';
    return { start: last >= length ? 0 : size - Number(last), end: size - 1 };
  }
  if (last !== null && last < first) return null;
  if (first >= length) return 'unsatisfiable';
  return { start: Number(first), end: last === null || last >= length ? size - 1 : Number(last) };
}

// An HTTP date in its preferred form, as the server writes it: "Wed, 01 Jan 2020 00:00:00 GMT".
const HTTP_DATE = /^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$/;

/// The validators of one version of a file, from its stat in BigInt: a strong ETag of its
/// size, its mtime to the nanosecond and its inode, and the mtime as Last-Modified, never
/// later than now (ms).
function fileVersion(stats, now) {
  const hex = [stats.size, stats.mtimeNs, stats.ino].map((n) => n.toString(16));
  const lastModified = new Date(Math.min(Number(stats.mtimeNs / 1000000n), now)).toUTCString();
  return {
    etag: `"${hex.join('-')}"`,
    lastModified,
    // A date names one version only once no change can fall within its second any more.
    dateIsStrong: Date.parse(lastModified) + 1000 <= now,
  };
}

/// Whether an If-Range lets the Range through: the current ETag, compared strongly (a weak
/// tag never matches), or exactly the Last-Modified date while that date is strong.
function ifRangeHolds(ifRange, version) {
  return ifRange === undefined || ifRange === version.etag
    || (version.dateIsStrong && ifRange === version.lastModified);
}

/// Whether a conditional request names the version the client holds: If-None-Match lists
/// its ETag (compared weakly) or is "*"; only without it, If-Modified-Since (an IMF date,
/// others ignored) is not before Last-Modified.
function notModified(headers, version) {
  const noneMatch = headers['if-none-match'];
  if (noneMatch !== undefined) {
    if (noneMatch.trim() === '*') return true;
    const tags = noneMatch.match(/(W\/)?"[^"]*"/g) ?? [];
    return tags.some((tag) => tag.replace(/^W\//, '') === version.etag);
  }
  const since = headers['if-modified-since'];
  if (since === undefined || !HTTP_DATE.test(since)) return false;
  return Date.parse(version.lastModified) <= Date.parse(since);
}

/// Whether a real path lies inside root (itself a real path) with no hidden part below it:
/// a link is judged by where it leads, so that it opens no way to a dotfile.
function insideAndVisible(root, real) {
  if (!real.startsWith(root + path.sep)) return false;
  return real.slice(root.length + 1).split(path.sep).every((part) => !part.startsWith('.'));
}

/// The real path of the regular file that the request names inside root (itself a real
/// path), or null. A folder stands for its index.html; links are followed, then checked.
async function resolveFile(root, rawPath) {
  const segments = safeSegments(rawPath);
  if (segments === null) return null;
  let real;
  try {
    real = await fsp.realpath(path.join(root, ...segments));
    if ((await fsp.stat(real)).isDirectory()) {
      real = await fsp.realpath(path.join(real, 'index.html'));
    }
  } catch {
    return null;
  }
  if (!insideAndVisible(root, real)) return null;
  return (await fsp.stat(real)).isFile() ? real : null;
}

function refuse(response, status, headers = {}) {
  const body = `${status} ${http.STATUS_CODES[status]}\n`;
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    ...headers,
  });
  response.end(body);
  return { status, bytes: 0 };
}

/// The file streams open for each connection. A pipelined request's response waits behind
/// the ones before it and, once the client has gone, never gets the socket: only the end of
/// the connection tells that its file is no longer wanted.
const connectionStreams = new WeakMap();

/// Pipes the stream into the response, the stream destroyed if the connection goes first.
async function sendWhileConnected(socket, stream, response) {
  if (socket.destroyed) stream.destroy();
  let streams = connectionStreams.get(socket);
  if (streams === undefined) {
    streams = new Set();
    connectionStreams.set(socket, streams);
    socket.once('close', () => streams.forEach((open) => open.destroy()));
  }
  streams.add(stream);
  try {
    await pipeline(stream, response);
  } finally {
    streams.delete(stream);
  }
}

/// The range to send: none when ranges are off, for a method other than GET, or when an
/// If-Range names another version.
function rangeToSend(request, size, version, ranges) {
  if (!ranges || request.method !== 'GET') return null;
  if (!ifRangeHolds(request.headers['if-range'], version)) return null;
  return parseRange(request.headers.range, size);
}

async function answerFile(request, response, file, handle, ranges) {
  const stats = await handle.stat({ bigint: true });
  const size = Number(stats.size);
  const now = Date.now();
  const version = fileVersion(stats, now);
  // The Date of the same moment as the validators, never a second behind Last-Modified.
  const headers = { Date: new Date(now).toUTCString(), ETag: version.etag,
    'Last-Modified': version.lastModified };
  if (notModified(request.headers, version)) {
    response.writeHead(304, headers);
    response.end();
    return { status: 304, bytes: 0 };
  }
  const range = rangeToSend(request, size, version, ranges);
  if (range === 'unsatisfiable') {
    return refuse(response, 416, { 'Accept-Ranges': 'bytes', 'Content-Range': `bytes */${size}` });
  }
  headers['Content-Type'] = contentType(file);
  if (ranges) headers['Accept-Ranges'] = 'bytes';
  const { start, end } = range ?? { start: 0, end: size - 1 };
  const status = range ? 206 : 200;
  if (range) headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
  headers['Content-Length'] = end - start + 1;
  response.writeHead(status, headers);
  if (request.method === 'HEAD' || size === 0) {
    response.end();
    return { status, bytes: 0 };
  }
  await sendWhileConnected(request.socket,
    handle.createReadStream({ start, end, autoClose: false }), response);
  return { status, bytes: end - start + 1, file, start, end };
}

async function answer(request, response, root, ranges) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    return refuse(response, 405, { Allow: 'GET, HEAD' });
  }
  const file = await resolveFile(root, request.url.split('?')[0]);
  if (file === null) return refuse(response, 404);
  // The one owner of the file: closed however the answer ends, once its stream has stopped.
  const handle = await fsp.open(file);
  try {
    return await answerFile(request, response, file, handle, ranges);
  } finally {
    await handle.close();
  }
}

/// Serves folder on 127.0.0.1:port (0: any free port). ranges: false answers every
/// request whole, as a server without range support. onServed gets one record a request:
/// {method, url, range, status, bytes, file, start, end}. Resolves to the listening server.
export async function serveSite({ folder, port = 0, ranges = true, onServed = () => {} }) {
  const root = await fsp.realpath(folder);
  const server = http.createServer(async (request, response) => {
    let outcome;
    try {
      outcome = await answer(request, response, root, ranges);
    } catch {
      // Once the headers are out, only a cut connection tells the client of the failure.
      if (response.headersSent) response.destroy();
      outcome = response.headersSent ? { status: 500, bytes: 0 } : refuse(response, 500);
    }
    onServed({ method: request.method, url: request.url, range: request.headers.range,
      ...outcome });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });
  return server;
}

function parseArguments(argv) {
  const options = { folder: 'build-web/site', port: 8000, ranges: true };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') options.port = Number(argv[++i]);
    else if (argv[i] === '--no-ranges') options.ranges = false;
    else if (argv[i].startsWith('-')) throw new Error(`unknown option ${argv[i]}`);
    else options.folder = argv[i];
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('--port takes a number from 0 to 65535');
  }
  return options;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === fs.realpathSync(process.argv[1])) {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    console.error('usage: node web/serve.mjs [--port N] [--no-ranges] [FOLDER]');
    process.exit(2);
  }
  const server = await serveSite(options);
  console.log(`Serving ${options.folder} at http://${HOST}:${server.address().port}/`);
}
