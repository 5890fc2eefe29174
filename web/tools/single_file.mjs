// Writes primeseek.html: the site's page with everything it loads packed inside it, so
// that it runs from a file (a disk, a USB stick, an e-mail) with no server and no network.
// The styles and the page's script go in as they are; the widget, both programs and the
// table go in as base64, gzipped where that makes them smaller, for the page to unpack
// (window.primeseekPacked, below). The screens in English come along as a part of the
// page that its link shows.
//   node web/tools/single_file.mjs SITE OUT
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const PACKED = ['xterm.mjs', 'primeseek.js', 'primeseek.wasm', 'primeseek737.js',
  'primeseek737.wasm', 'PR.999'];
const GZIP_PAYS = 0.9;  // gzipped only when that saves a tenth at least

// The page's side: each packed file as a Response, its bytes, or a module's address.
const UNPACK = `<script>
  // The files that the site keeps beside its page, packed here: base64, some gzipped.
  window.primeseekPacked = (() => {
    const kTypes = {js: 'text/javascript', mjs: 'text/javascript', wasm: 'application/wasm'};
    const typeOf = (name) => kTypes[name.split('.').pop()] ?? 'application/octet-stream';
    function decoded(text) {
      const binary = atob(text);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
      return bytes;
    }
    async function response(name) {
      const packed = document.querySelector('script[data-file="' + name + '"]');
      let body = new Blob([decoded(packed.textContent)]).stream();
      if (packed.dataset.gzip !== undefined) body = body.pipeThrough(new DecompressionStream('gzip'));
      return new Response(body, {headers: {'Content-Type': typeOf(name)}});
    }
    return {
      response,
      bytes: async (name) => new Uint8Array(await (await response(name)).arrayBuffer()),
      moduleAddress: async (name) => URL.createObjectURL(await (await response(name)).blob()),
    };
  })();
</script>`;

const SCREENS_STYLE = `<style>
  #screens { display: none; position: fixed; inset: 0; z-index: 10; overflow: auto;
    padding: 0.5em 1em; font-family: system-ui, sans-serif; line-height: 1.4; color: #222;
    background: #fff; }
  #screens:target { display: block; }
  #screens a { color: #0645ad; }
  #screens table { border-collapse: collapse; margin: 0.5em 0; }
  #screens th, #screens td { border: 1px solid #999; padding: 0.25em 0.5em; text-align: left;
    vertical-align: top; }
  #screens code { white-space: pre-wrap; font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
</style>`;

/// Replaces the one place where pattern matches; fails when it matches none or several.
function replaceOnce(text, pattern, replacement) {
  const global = new RegExp(pattern.source, `${pattern.flags.replace('g', '')}g`);
  const count = [...text.matchAll(global)].length;
  if (count !== 1) throw new Error(`index.html: ${pattern} matches ${count} times, not once`);
  return text.replace(pattern, () => replacement);
}

function inlineText(site, name, tag) {
  const text = fs.readFileSync(path.join(site, name), 'utf8');
  if (text.toLowerCase().includes(`</${tag}`)) throw new Error(`${name} holds </${tag}`);
  return text;
}

function packed(site, name) {
  const bytes = fs.readFileSync(path.join(site, name));
  const gzipped = zlib.gzipSync(bytes, { level: 9 });
  const pays = gzipped.length < bytes.length * GZIP_PAYS;
  const data = (pays ? gzipped : bytes).toString('base64');
  return `<script type="application/octet-stream" data-file="${name}"${pays ? ' data-gzip' : ''}>${data}</script>`;
}

/// The screens page's sections, shown over the program by the link to #screens.
function screensPart(site) {
  const page = fs.readFileSync(path.join(site, 'screens.html'), 'utf8');
  const main = /<main>([\s\S]*)<\/main>/.exec(page);
  if (!main) throw new Error('screens.html has no <main>');
  return `<section id="screens" aria-label="The screens in English">
<p><a href="#">Back to the program</a></p>${main[1]}</section>`;
}

function singleFile(site) {
  let page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const icon = fs.readFileSync(path.join(site, 'icon-192.png')).toString('base64');
  page = replaceOnce(page, /<link rel="icon" href="icon-192.png"/,
    `<link rel="icon" href="data:image/png;base64,${icon}"`);
  // A file has no offline copy to install, and opening it needs no message.
  for (const pattern of [/<link rel="apple-touch-icon"[^>]*>\n/, /<link rel="manifest"[^>]*>\n/,
    /<link rel="modulepreload"[^>]*>\n/, /<script>\n[^<]*served[^<]*<\/script>\n/,
    /<div id="from-file"[\s\S]*?\n {2}<\/div>\n/]) {
    page = replaceOnce(page, pattern, '');
  }
  for (const name of ['xterm.css', 'page.css']) {
    page = replaceOnce(page, new RegExp(`<link rel="stylesheet" href="${name}">`),
      `<style>\n${inlineText(site, name, 'style')}</style>`);
  }
  page = replaceOnce(page, /<\/head>/, `${SCREENS_STYLE}\n</head>`);
  page = replaceOnce(page, /<script type="module" src="page.js"><\/script>/,
    `${UNPACK}\n<script type="module">\n${inlineText(site, 'page.js', 'script')}</script>`);
  page = replaceOnce(page, /href="screens.html"/, 'href="#screens"');
  const files = PACKED.map((name) => packed(site, name)).join('\n');
  return replaceOnce(page, /<\/body>/, `${screensPart(site)}\n${files}\n</body>`);
}

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node web/tools/single_file.mjs SITE OUT');
  process.exit(2);
}
fs.writeFileSync(out, singleFile(site));
