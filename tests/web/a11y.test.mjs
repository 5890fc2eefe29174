// The page for keyboards and screen readers: axe-core finds nothing in the menu, a listing,
// the screen reader's mode and the ended page; Tab and Shift+Tab stay the program's keys,
// and Ctrl+Shift+Down, which the program would take only as a key without a character,
// leaves the terminal for the next control, as the page says beside the terminal.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { TEST_TIME, native, runSteps, settle, shownAsNative, startProgram,
  suiteResources, waitForState } from './harness.mjs';
import { DESKTOP, axeViolations, focused } from './page_helpers.mjs';

async function pressFocusKey(page) {
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
}

async function pressBreak(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('Backslash');
  await page.keyboard.up('Control');
}

describe('keyboard and screen readers', { timeout: TEST_TIME * 4, concurrency: 2 }, () => {
  const resources = suiteResources(hooks);

  // Each state follows the one before it in the same page.
  const states = [
    ['the menu', async () => {}],
    ['a listing', async (page) => runSteps(page, ['1', '1000\r'])],
    ['the screen reader\'s mode', async (page) => {
      await page.evaluate(() => document.getElementById('screen-reader').click());
      await page.waitForFunction(() => window.term.options.screenReaderMode &&
        document.querySelector('.xterm-accessibility-tree')?.textContent.trim() !== '');
    }],
    ['the ended page', async (page) => {
      await pressBreak(page);
      await waitForState(page, 'ended');
    }],
  ];
  test('axe-core finds no violation in the menu, a listing, the screen reader\'s mode and the ended page',
    { timeout: TEST_TIME }, async () => {
      const page = await startProgram(resources.browser, resources.server, { viewport: DESKTOP });
      try {
        for (const [state, reach] of states) {
          await reach(page);
          assert.deepEqual(await axeViolations(page), [], `axe-core in ${state}`);
        }
      } finally {
        await page.closeAll();
      }
    });

  test('Tab is the program\'s key; Ctrl+Shift+Down leaves the terminal, Shift+Tab comes back',
    { timeout: TEST_TIME }, async () => {
      // The native program after the same keys, less the focus key, which the page keeps.
      const [withTab, page] = await Promise.all([native('screen', 'primeseek', '1', '12', 'key:Tab', '3'),
        startProgram(resources.browser, resources.server, { viewport: DESKTOP })]);
      try {
        const note = await page.evaluate(() => {
          const element = document.getElementById('focus-key');
          return { text: element.textContent, shown: element.checkVisibility() };
        });
        assert.ok(note.shown, 'the page names the key');
        assert.match(note.text.replace(/\s+/g, ' '), /Ctrl\+Shift\+↓ leaves the terminal/);

        await runSteps(page, ['1', '12']);
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement === window.term.textarea), true,
          'Tab leaves the focus in the terminal');
        await pressFocusKey(page);
        assert.equal(await focused(page), 'other-program', 'the focus key moves to the next control');
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        assert.equal(await page.evaluate(() => document.activeElement === window.term.textarea), true,
          'Shift+Tab from the next control comes back to the terminal');
        await page.keyboard.type('3');
        const screen = await settle(page);
        assert.deepEqual(shownAsNative(screen), { lines: withTab.lines,
          cursor: { line: withTab.cursor.line, column: withTab.cursor.column } });
      } finally {
        await page.closeAll();
      }
    });
});
