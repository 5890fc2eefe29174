// Keys in the page against the same keys in the native program: line editing, rejected
// answers, the page prompt, key presses handed over at once; then the break key, which
// ends the program and leaves the screen as it was.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as hooks from 'node:test';

import { TEST_TIME, native, runSteps, screenLines, settle, shownAsNative,
  startProgram, suiteResources, type, waitForScreen, waitForState } from './harness.mjs';

// Each runs in the native program and in the page, and the screens must be the same.
const SCENARIOS = [
  ['Backspace and Left erase one character, Esc the whole line',
    ['1', '123', 'key:BSpace', '45', 'key:Left', 'key:Left', '9', 'key:Escape', '7']],
  ['a key without a character', ['1', '12', 'key:F5', '3', 'key:Up', 'key:BSpace', '4']],
  ['Esc on an empty line, then an answer', ['2', 'key:Escape', 'key:BSpace', '100\r']],
  ['rejected indexes, each with its error line and the question again',
    ['1', '1\r', '2.5\r', '99999999\r', '\r']],
  ['a rejected number', ['2', '2\r', '99999999999\r']],
  ['the page prompt: Enter goes on, M goes back to the menu', ['1', '500\r', '\r', 'M\r']],
  ['the page prompt: any other answer goes back too', ['2', '7919\r', 'x\r', '1']],
  ['wrong keys at the menu are not echoed', ['x', '9', 'key:Up', '2', '13\r']],
];

describe('keys', { timeout: TEST_TIME * (SCENARIOS.length + 6), concurrency: 4 }, () => {
  const resources = suiteResources(hooks);

  for (const [name, steps] of SCENARIOS) {
    test(name, { timeout: TEST_TIME }, async () => {
      const [expected, page] = await Promise.all([native('screen', 'primeseek', ...steps),
        startProgram(resources.browser, resources.server)]);
      try {
        const screen = await runSteps(page, steps, expected);
        assert.deepEqual(shownAsNative(screen), { lines: expected.lines,
          cursor: { line: expected.cursor.line, column: expected.cursor.column } });
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
      } finally {
        await page.closeAll();
      }
    });
  }

  // The page hands over each key press as one piece: an Esc is the Esc key however soon
  // the next key follows it, as in the native program when the keys are typed apart, and
  // Alt with a key, one piece, is still the Alt key.
  const pieces = [
    ['Esc and a digit handed over at once are Esc and the digit',
      ['1', '555'], ['\x1b', '0'], ['key:Escape', '0']],
    ['Alt and a digit in one piece are the Alt key', ['1', '12'], ['\x1b5', '3'],
      ['key:M-5', '3']],
  ];
  for (const [name, before, handedOver, nativeSteps] of pieces) {
    test(name, { timeout: TEST_TIME }, async () => {
      const [expected, page] = await Promise.all([
        native('screen', 'primeseek', ...before, ...nativeSteps),
        startProgram(resources.browser, resources.server)]);
      try {
        await runSteps(page, before, expected);
        // In one task, 0 ms apart: the program takes neither before both are there.
        await page.evaluate((texts) => texts.forEach((text) => window.program.typed(text)),
          handedOver);
        await waitForScreen(page, (_, lines) => lines.every((line, i) => line === expected.lines[i]),
          'the screen that the native program shows');
        const screen = await settle(page);
        assert.deepEqual(shownAsNative(screen), { lines: expected.lines,
          cursor: { line: expected.cursor.line, column: expected.cursor.column } });
      } finally {
        await page.closeAll();
      }
    });
  }

  const breaks = [
    ['Ctrl-\\', async (page) => {
      await page.keyboard.down('Control');
      await page.keyboard.press('Backslash');
      await page.keyboard.up('Control');
    }],
    ['Ctrl+Pause', async (page) => {
      await page.keyboard.down('Control');
      await page.keyboard.press('Pause');
      await page.keyboard.up('Control');
    }],
  ];
  // At the menu the break waits for the next key, as in the native program; in line
  // input it ends the program at once.
  const places = [
    ['in line input', ['1', '12'], false],
    ['at the page prompt', ['1', '2\r'], false],
    ['at the menu, with the next key', [], true],
  ];
  for (const [key, press] of breaks) {
    for (const [where, steps, onNextKey] of places) {
      test(`${key} ${where} ends the program, the screen left as it was`,
        { timeout: TEST_TIME }, async () => {
          const [expected, page] = await Promise.all([native('screen', 'primeseek', ...steps),
            startProgram(resources.browser, resources.server)]);
          try {
            const before = screenLines(await runSteps(page, steps, expected));
            assert.equal(await page.$eval('#ended', (e) => e.checkVisibility()), false);
            await press(page);
            if (onNextKey) {
              assert.deepEqual(screenLines(await settle(page)), before);
              assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
              await type(page, page.texts.KeyIndex);
            }
            await waitForState(page, 'ended');
            assert.equal(await page.$eval('#ended', (e) => e.checkVisibility()), true);
            assert.match(await page.$eval('#ended', (e) => e.textContent), /\S/);
            await type(page, page.texts.KeyIndex);
            assert.deepEqual(screenLines(await settle(page)), before);
          } finally {
            await page.closeAll();
          }
        });
    }
  }
});
