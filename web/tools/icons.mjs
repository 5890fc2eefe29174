// Writes the site's icons as PNG files: the first primes, 2 3 over 5 7, in the screen's
// cyan on its black, drawn from a 16x16 pixel design at each size that phones ask for.
//   node web/tools/icons.mjs FOLDER
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const DIGITS = {
  2: ['###', '..#', '###', '#..', '###'],
  3: ['###', '..#', '###', '..#', '###'],
  5: ['###', '#..', '###', '..#', '###'],
  7: ['###', '..#', '..#', '..#', '..#'],
};
const GRID = 16;
// Each digit's top-left cell in the design: two columns of 3, two rows of 5, 2 apart.
const PLACES = [[2, 4, 2], [3, 9, 2], [5, 4, 9], [7, 9, 9]];
const INK = [0x55, 0xff, 0xff];
const PAPER = [0, 0, 0];
// An icon that the phone may cut to a circle keeps its drawing inside the circle.
const ICONS = [
  { file: 'icon-180.png', size: 180, margin: 0 },
  { file: 'icon-192.png', size: 192, margin: 0 },
  { file: 'icon-512.png', size: 512, margin: 0 },
  { file: 'icon-maskable-512.png', size: 512, margin: 0.12 },
];

function design() {
  const inked = Array.from({ length: GRID }, () => new Array(GRID).fill(false));
  for (const [digit, left, top] of PLACES) {
    DIGITS[digit].forEach((row, y) => [...row].forEach((mark, x) => {
      if (mark === '#') inked[top + y][left + x] = true;
    }));
  }
  return inked;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/// An 8-bit RGB PNG of size x size pixels, each taken from the design's nearest cell.
function png(inked, size, margin) {
  const rows = [];
  const drawn = size * (1 - 2 * margin);
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3);  // filter type 0, then the pixels
    for (let x = 0; x < size; x++) {
      const cx = Math.floor(((x + 0.5 - size * margin) / drawn) * GRID);
      const cy = Math.floor(((y + 0.5 - size * margin) / drawn) * GRID);
      const ink = cx >= 0 && cy >= 0 && cx < GRID && cy < GRID && inked[cy][cx];
      Buffer.from(ink ? INK : PAPER).copy(row, 1 + x * 3);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, filters per row, no interlace
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0))]);
}

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node web/tools/icons.mjs FOLDER');
  process.exit(2);
}
const inked = design();
for (const { file, size, margin } of ICONS) {
  fs.writeFileSync(path.join(folder, file), png(inked, size, margin));
}
