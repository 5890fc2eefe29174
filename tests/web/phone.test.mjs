// A phone held upright: the 80 columns fit its width, a touch on the terminal brings up
// the keyboard, and the on-screen keys do what the keyboard lacks.
import assert from 'node:assert/strict';
import { describe } from 'node:test';
import * as hooks from 'node:test';

import { TEST_TIME, engineTest, native, screenLines, settle, startProgram, suiteResources, type,
  waitForScreen, waitForState } from './harness.mjs';

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

/// Where the terminal's text stands against the window: the extent of every row's text.
function textExtent(page) {
  return page.evaluate(() => {
    const rows = [...window.term.element.querySelectorAll('.xterm-rows > div')];
    const range = document.createRange();
    const extents = rows.map((row) => {
      range.selectNodeContents(row);
      const box = range.getBoundingClientRect();
      return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
    });
    return { rows: extents, width: window.innerWidth, height: window.innerHeight,
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth };
  });
}

/// With a full listing page shown: every row's text inside the window, no sideways scroll.
async function assertAllColumnsShown(page) {
  const extent = await textExtent(page);
  assert.ok(extent.scrollWidth <= extent.clientWidth, 'no scrolling sideways');
  const longest = extent.rows.reduce((a, b) => (b.right - b.left > a.right - a.left ? b : a));
  assert.ok(longest.left >= 0 && longest.right <= extent.width,
    `a full row spans ${longest.left}..${longest.right} of ${extent.width} px`);
  assert.ok(extent.rows.at(-1).bottom <= extent.height, 'all 25 rows are in the window');
}

describe('on a phone', { timeout: TEST_TIME * 3 }, () => {
  const resources = suiteResources(hooks, undefined, { touch: true });

  // Enter and Esc come from the on-screen buttons, the rest from the device's keyboard; each
  // step is checked against the native program's screen after the same key.
  const steps = ['1', '1000', '\r', '\r', '12', 'key:Escape', '5'];
  const buttons = { '\r': '#key-enter', 'key:Escape': '#key-esc' };

  engineTest('all 80 columns fit the width; a listing comes from typed digits and the buttons',
    { timeout: TEST_TIME * 2, needs: ['touch'] }, async () => {
      const [expected, page] = await Promise.all([native('screen', 'primeseek', ...steps),
        startProgram(resources.browser, resources.server, { viewport: PHONE })]);
      try {
        for (const id of ['key-enter', 'key-esc', 'key-break']) {
          assert.equal(await page.$eval(`#${id}`, (e) => e.checkVisibility()), true, id);
        }
        await page.evaluate(() => document.activeElement?.blur());
        const box = await (await page.$('#terminal')).boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        assert.equal(await page.evaluate(() => document.activeElement === window.term.textarea),
          true, 'a touch on the terminal focuses its input');

        for (const [index, step] of steps.entries()) {
          if (buttons[step]) await page.tap(buttons[step]);
          else await type(page, step);
          const lines = expected.steps[index + 1];
          await waitForScreen(page, (_, shown) => shown.every((line, i) => line === lines[i]),
            `the screen that the native program shows after ${JSON.stringify(steps.slice(0, index + 1))}`);
          if (index === 2) await assertAllColumnsShown(page);
        }
        assert.deepEqual(screenLines(await settle(page)), expected.lines);

        await page.tap('#key-break');
        await waitForState(page, 'ended');
        assert.deepEqual(screenLines(await settle(page)), expected.lines);
      } finally {
        await page.closeAll();
      }
    });
});
