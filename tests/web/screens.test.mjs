// The page's screens against the native program's: the start-up screens line by line, a
// listing page cell by cell with its highlight, for both programs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { HIGHLIGHT, TEST_TIME, assertSameCells, native, nativeTexts, runSteps, screenLines,
  startProgram, suiteResources } from './harness.mjs';

const PROGRAMS = [['primeseek', 'latin'], ['primeseek737', 'cp737']];

describe('the screens of both programs', { timeout: TEST_TIME * 4, concurrency: 4 }, () => {
  const resources = suiteResources(hooks);

  for (const [program, textSet] of PROGRAMS) {
    test(`${program}: the start-up screen, line by line`, { timeout: TEST_TIME }, async () => {
      const expected = (await nativeTexts())[textSet].startUpScreen;
      const page = await startProgram(resources.browser, resources.server, { program });
      try {
        assert.deepEqual(screenLines(await runSteps(page, [])), expected);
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
