// The page's screens against the native program's: the start-up screens line by line, a
// listing page cell by cell with its highlight, for both programs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { HIGHLIGHT, TEST_TIME, assertSameCells, native, nativeTexts, runSteps, screenLines,
  startProgram, suiteResources } from './harness.mjs';

// Each program, its text set, and the address of the other one that its page links to.
const PROGRAMS = [['primeseek', 'latin', 'index.html?program=primeseek737'],
  ['primeseek737', 'cp737', 'index.html']];

describe('the screens of both programs', { timeout: TEST_TIME * 4, concurrency: 4 }, () => {
  const resources = suiteResources(hooks);

  for (const [program, textSet, other] of PROGRAMS) {
    test(`${program}: the start-up screen, line by line, and a link to the other`,
      { timeout: TEST_TIME }, async () => {
        const expected = (await nativeTexts())[textSet].startUpScreen;
        const page = await startProgram(resources.browser, resources.server, { program });
        try {
          assert.deepEqual(screenLines(await runSteps(page, [])), expected);
          const links = await page.$$eval('a[href]', (as) => as.map((a) => a.href));
          assert.ok(links.includes(resources.server.url(other)), `${links} lacks ${other}`);
        } finally {
          await page.closeAll();
        }
      });
  }

  // The first page after an index, and one after a number that starts mid-row, then the
  // page after it: the heading and the index fields highlighted, the rest plain.
  const listings = [
    ['primeseek', ['1', '2\r']],
    ['primeseek', ['2', '1000000\r', '\r']],
    ['primeseek737', ['1', '777777\r']],
  ];
  for (const [program, steps] of listings) {
    test(`${program}: a listing page after ${JSON.stringify(steps)}, cell by cell`,
      { timeout: TEST_TIME }, async () => {
        const [expected, page] = await Promise.all([native('screen', program, ...steps),
          startProgram(resources.browser, resources.server, { program })]);
        try {
          assert.ok(expected.cells.flat().some((cell) => cell.bg === HIGHLIGHT),
            'the native page shows the highlight');
          const screen = await runSteps(page, steps, expected);
          assert.deepEqual(screenLines(screen), expected.lines);
          assert.deepEqual(screen.cursor, { line: expected.cursor.line,
            column: expected.cursor.column });
          assertSameCells(screen, expected);
        } finally {
          await page.closeAll();
        }
      });
  }
});
