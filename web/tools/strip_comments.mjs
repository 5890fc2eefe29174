// Writes the site's copy of one of the page's own files without its comments, which only
// the sources need: a JavaScript file less the lines that hold nothing but a // comment, a
// CSS file less its /* */ comments. Nothing else changes, so that what runs is what the
// sources say.
//   node web/tools/strip_comments.mjs IN OUT
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';

// The lines of a script but those that are only a line comment; a template literal's own
// lines stay, whatever they hold.
export function stripScript(text) {
  let inTemplate = false;
  const kept = [];
  for (const line of text.split('\n')) {
    if (inTemplate || !/^\s*\/\//.test(line)) kept.push(line);
    const backticks = line.replace(/\\./g, '').split('`').length - 1;
    if (backticks % 2 === 1) inTemplate = !inTemplate;
  }
  return kept.join('\n');
}

// A style sheet without its comments, and without the lines that held only a comment.
export function stripStyle(text) {
  if (/["'][^"'\n]*\/\*/.test(text)) throw new Error('a quoted text holds /*');
  return text.replace(/^[ \t]*\/\*[\s\S]*?\*\/[ \t]*\n/gm, '').replace(/\/\*[\s\S]*?\*\//g, '');
}

// Run as a tool, not when a test imports the functions.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) {
    console.error('usage: node web/tools/strip_comments.mjs IN OUT');
    process.exit(2);
  }
  const text = fs.readFileSync(input, 'utf8');
  fs.writeFileSync(output, input.endsWith('.css') ? stripStyle(text) : stripScript(text));
}
