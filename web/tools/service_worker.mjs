// Writes the site's service worker: web/service-worker.js with the site's files and a
// hash of their names and bytes as its version, so that any change to the site makes a
// new worker, which the browsers install in place of the old one.
//   node web/tools/service_worker.mjs TEMPLATE SITE OUT FILE...
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const PLACEHOLDER = "const kSite = {version: 'unbuilt', files: []};";

const [template, site, out, ...files] = process.argv.slice(2);
if (!template || !site || !out || files.length === 0) {
  console.error('usage: node web/tools/service_worker.mjs TEMPLATE SITE OUT FILE...');
  process.exit(2);
}
const hash = crypto.createHash('sha256');
for (const name of [...files].sort()) {
  const bytes = fs.readFileSync(path.join(site, name));
  hash.update(`${name}\0${bytes.length}\0`).update(bytes);
}
const source = fs.readFileSync(template, 'utf8');
if (source.split(PLACEHOLDER).length !== 2) {
  throw new Error(`${template} must hold the line ${PLACEHOLDER} once`);
}
const built = { version: hash.digest('hex').slice(0, 16), files };
fs.writeFileSync(out, source.replace(PLACEHOLDER, `const kSite = ${JSON.stringify(built)};`));
