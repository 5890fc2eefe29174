// Writes the site's service worker: web/service-worker.js with the site's files and a
// hash of their names and bytes as its version, so that any change to the site makes a
// new worker, which the browsers install in place of the old one; and the table's own
// SHA-256, by which the worker knows this version's table from any other bytes.
//   node web/tools/service_worker.mjs TEMPLATE SITE OUT FILE...  (the table is PR.999)
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const PLACEHOLDER = "const kSite = {version: 'unbuilt', files: [], table: {name: 'PR.999', sha256: ''}};";
const TABLE = 'PR.999';

const [template, site, out, ...files] = process.argv.slice(2);
if (!template || !site || !out || !files.includes(TABLE)) {
  console.error(`usage: node web/tools/service_worker.mjs TEMPLATE SITE OUT FILE... (${TABLE} among them)`);
  process.exit(2);
}
// Each file is read once: the table's own digest comes from the read that the version hashes.
const hash = crypto.createHash('sha256');
let tableDigest;
for (const name of [...files].sort()) {
  const bytes = fs.readFileSync(path.join(site, name));
  hash.update(`${name}\0${bytes.length}\0`).update(bytes);
  if (name === TABLE) tableDigest = crypto.createHash('sha256').update(bytes).digest('hex');
}
const source = fs.readFileSync(template, 'utf8');
if (source.split(PLACEHOLDER).length !== 2) {
  throw new Error(`${template} must hold the line ${PLACEHOLDER} once`);
}
const table = { name: TABLE, sha256: tableDigest };
const built = { version: hash.digest('hex').slice(0, 16), files, table };
fs.writeFileSync(out, source.replace(PLACEHOLDER, `const kSite = ${JSON.stringify(built)};`));
