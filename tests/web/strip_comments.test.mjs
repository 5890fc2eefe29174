// The site's copies of the page's own script and style lose their comments and nothing
// else: a // inside code, a string or a template literal's lines stays, as does every
// rule of the style sheet; the built site's page.js is the source less its comment lines.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { ROOT, siteFile } from './harness.mjs';
import { stripScript, stripStyle } from '../../web/tools/strip_comments.mjs';

describe('the page\'s files without their comments', () => {
  const scripts = [
    ['a comment line, indented or not', '// one\nconst a = 1;\n  // two\nf(a);\n', 'const a = 1;\nf(a);\n'],
    ['a comment after code stays', 'const a = 1;  // one\n', 'const a = 1;  // one\n'],
    ['an address in a string', "fetch('https://example.org/x');\n", "fetch('https://example.org/x');\n"],
    ['a template literal\'s lines stay', 'const t = `a\n// kept\n${b}`;\n// gone\n',
      'const t = `a\n// kept\n${b}`;\n'],
    ['an escaped backtick opens nothing', 'const q = "\\`";\n// gone\nx();\n', 'const q = "\\`";\nx();\n'],
  ];
  for (const [name, source, stripped] of scripts) {
    test(`script: ${name}`, () => assert.equal(stripScript(source), stripped));
  }

  const styles = [
    ['comment lines and comments within a line',
      '/* the page\n   fills the window */\nbody { margin: 0; /* none */ }\n  /* one */\na { color: red; }\n',
      'body { margin: 0;  }\na { color: red; }\n'],
    ['a content text stays', '#a::before { content: "▸ "; }\n', '#a::before { content: "▸ "; }\n'],
  ];
  for (const [name, source, stripped] of styles) {
    test(`style: ${name}`, () => assert.equal(stripStyle(source), stripped));
  }

  test('style: a quoted /* is refused rather than cut', () => {
    assert.throws(() => stripStyle('a::after { content: "/*"; }\n'), /quoted/);
  });

  test('the site\'s page.js and page.css are the sources less their comments', () => {
    for (const [name, strip] of [['page.js', stripScript], ['page.css', stripStyle]]) {
      const source = fs.readFileSync(path.join(ROOT, 'web', name), 'utf8');
      const built = fs.readFileSync(siteFile(name), 'utf8');
      assert.equal(built, strip(source), name);
      assert.ok(built.length < source.length * 0.9, `${name}: ${built.length} of ${source.length} bytes`);
    }
  });
});
