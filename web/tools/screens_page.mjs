// Writes the site's page of the screens in English from README.md's sections "The screens
// in English" and "Keys", so that the page says what the README says, word for word.
//   node web/tools/screens_page.mjs README.md OUT.html
import fs from 'node:fs';

const SECTIONS = ['The screens in English', 'Keys'];

function escape(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/// The lines of a "## " section, up to the next one; fails when the README lacks it.
function section(markdown, title) {
  const lines = markdown.split('\n');
  const start = lines.indexOf(`## ${title}`);
  if (start < 0) throw new Error(`README.md has no section "${title}"`);
  const end = lines.findIndex((line, i) => i > start && /^#{1,2} /.test(line));
  return lines.slice(start + 1, end < 0 ? lines.length : end);
}

/// Backticks as code, *text* as emphasis, the rest escaped.
function inline(text) {
  return text.split(/(`[^`]*`)/).map((part) => {
    if (part.startsWith('`') && part.endsWith('`') && part.length > 1) {
      return `<code>${escape(part.slice(1, -1))}</code>`;
    }
    return escape(part).replace(/\*([^*\s][^*]*)\*/g, '<em>$1</em>');
  }).join('');
}

/// A table row's cells; a | inside backticks belongs to the cell.
function cells(line) {
  const found = [];
  let cell = '';
  let inCode = false;
  for (const char of line.trim().slice(1, -1)) {
    if (char === '`') inCode = !inCode;
    if (char === '|' && !inCode) {
      found.push(cell.trim());
      cell = '';
    } else {
      cell += char;
    }
  }
  return [...found, cell.trim()];
}

function table(rows) {
  const [head, , ...body] = rows.map(cells);
  const row = (tag, values) => `<tr>${values.map((v) => `<${tag}>${inline(v)}</${tag}>`).join('')}</tr>`;
  return `<table>\n<thead>${row('th', head)}</thead>\n<tbody>\n${body.map((r) => row('td', r)).join('\n')}\n</tbody>\n</table>`;
}

/// The section's blocks as HTML: tables, and paragraphs of the lines between blank ones.
function blocks(lines) {
  const out = [];
  for (let i = 0; i < lines.length;) {
    if (lines[i].trim() === '') {
      ++i;
      continue;
    }
    const tabular = lines[i].startsWith('|');
    const start = i;
    while (i < lines.length && lines[i].trim() !== '' && lines[i].startsWith('|') === tabular) ++i;
    const block = lines.slice(start, i);
    out.push(tabular ? table(block) : `<p>${inline(block.join(' '))}</p>`);
  }
  return out.join('\n');
}

function screensPage(markdown) {
  const body = SECTIONS.map((title) =>
    `<section>\n<h2>${escape(title)}</h2>\n${blocks(section(markdown, title))}\n</section>`).join('\n');
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>primeseek: the screens in English</title>
<style>
  body { margin: 0 auto; padding: 0.5em 1em; max-width: 72em; font-family: system-ui, sans-serif;
    line-height: 1.4; color: #222; background: #fff; }
  table { border-collapse: collapse; margin: 0.5em 0; }
  th, td { border: 1px solid #999; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
  code { white-space: pre-wrap; font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
  a { color: #0645ad; }
</style>
</head>
<body>
<header>
<h1>primeseek: the screens in English</h1>
<p><a href="index.html">Back to the program</a></p>
</header>
<main>
${body}
</main>
</body>
</html>
`;
}

const [readme, out] = process.argv.slice(2);
if (!readme || !out) {
  console.error('usage: node web/tools/screens_page.mjs README.md OUT.html');
  process.exit(2);
}
fs.writeFileSync(out, screensPage(fs.readFileSync(readme, 'utf8')));
