// The page explains itself: above the terminal, a line in English and one in Greek on what
// the program does and its keys, with a link to the screens in English, a page of the site
// that holds every row of README.md's tables "The screens in English" and "Keys".
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { ROOT, TEST_TIME, startProgram, suiteResources } from './harness.mjs';
import { DESKTOP, axeViolations, placeOf } from './page_helpers.mjs';

const KEYS_NAMED = ['1', '2', 'Enter', 'M', 'Ctrl-\\'];

/// Every row of the tables in README's section, each a list of its cells' plain text.
function readmeRows(title) {
  const lines = fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8').split('\n');
  const start = lines.indexOf(`## ${title}`);
  assert.ok(start >= 0, `README.md has the section ${title}`);
  const rows = [];
  for (const line of lines.slice(start + 1)) {
    if (line.startsWith('## ')) break;
    if (!line.startsWith('|') || /^\|[-| ]+\|$/.test(line)) continue;
    rows.push(line.slice(1, -1).split(/ \| /).map((cell) => cell.replace(/[`*]/g, '').trim()));
  }
  assert.ok(rows.length > 2, `the tables of ${title}`);
  return rows;
}

describe('the page explains itself', { timeout: TEST_TIME * 2 }, () => {
  const resources = suiteResources(hooks);

  test('in English and Greek above the terminal, with the keys and a link to the screens in English',
    { timeout: TEST_TIME }, async () => {
      const page = await startProgram(resources.browser, resources.server, { viewport: DESKTOP });
      try {
        const about = await page.evaluate(() => [...document.querySelectorAll('#about p')].map((p) => ({
          lang: p.closest('[lang]').lang, text: p.textContent.replace(/\s+/g, ' '),
          links: [...p.querySelectorAll('a')].map((a) => a.getAttribute('href')) })));
        assert.deepEqual(about.map((p) => p.lang), ['en', 'el']);
        for (const { text } of about) {
          for (const key of KEYS_NAMED) assert.ok(text.includes(key), `${key} in ${text}`);
        }
        assert.deepEqual(about[0].links, ['screens.html']);
        const [texts, screen] = [await placeOf(page, '#about'), await placeOf(page, '.xterm-screen')];
        assert.ok(texts.shown && texts.bottom <= screen.top, 'the lines stand above the terminal');

        await page.goto(resources.server.url('screens.html'), { waitUntil: 'load' });
        const shown = await page.evaluate(() => ({
          headings: [...document.querySelectorAll('h2')].map((h) => h.textContent),
          rows: [...document.querySelectorAll('tr')].map((tr) =>
            [...tr.cells].map((cell) => cell.textContent.trim())) }));
        assert.deepEqual(shown.headings, ['The screens in English', 'Keys']);
        assert.deepEqual(shown.rows, [...readmeRows('The screens in English'), ...readmeRows('Keys')]);
        assert.deepEqual(await axeViolations(page), [], 'axe-core on the screens in English');
      } finally {
        await page.closeAll();
      }
    });
});
