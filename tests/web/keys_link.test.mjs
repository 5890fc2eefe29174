// A link that carries keys: index.html?keys=... types its text into the program once it
// first waits for a key, one key press a character, %0D for Enter; what the program has not
// read yet waits as typed keys do. Each case against the native program's screen after the
// same keys, cell by cell.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { TEST_TIME, assertSameCells, native, openPage, screenLines, settle, suiteResources,
  waitForScreen, waitForState } from './harness.mjs';

// The link's keys, and the same keys as the native program's steps.
const CASES = [
  ['1%0D1000%0D', ['1', '1000\r']],
  // Enter for the next page, typed before the first page is drawn.
  ['2%0D7919%0D%0D', ['2', '7919\r', '\r']],
  // Percent-decoding only: a + stays a +, an answer that leaves the pages for the menu,
  // where a blank would be an empty one that shows the next page.
  ['1%0D1000%0D+%0D', ['1', '1000\r', '+\r']],
];

describe('a link that carries keys', { timeout: TEST_TIME * (CASES.length + 1), concurrency: 3 }, () => {
  const resources = suiteResources(hooks);

  for (const [keys, steps] of CASES) {
    test(`index.html?keys=${keys} shows the screen of ${JSON.stringify(steps)}`,
      { timeout: TEST_TIME }, async () => {
        const [expected, page] = await Promise.all([native('screen', 'primeseek', ...steps),
          openPage(resources.browser, resources.server.url(`index.html?keys=${keys}`))]);
        try {
          await waitForState(page, 'running');
          const screen = await waitForScreen(page,
            (_, lines) => lines.every((line, i) => line === expected.lines[i]),
            `the native screen after ${JSON.stringify(steps)}`);
          assertSameCells(screen, expected);
          assert.deepEqual(screen.cursor, { line: expected.cursor.line, column: expected.cursor.column });
          assert.deepEqual(screenLines(await settle(page)), expected.lines, 'and it stays so');
        } finally {
          await page.closeAll();
        }
      });
  }
});
