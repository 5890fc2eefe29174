// The page in the window, on a desktop and on a phone held either way: nothing scrolls, all
// 25 rows show, the ended and failed lines are in view. Sideways the text is at least 13 px
// with the buttons beside the screen; upright one line says that turning the phone makes
// the text larger, and the page can be zoomed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe } from 'node:test';

import { BROWSER, LACKS, TEST_TIME, engineTest, launchBrowser, openPage, runSteps, serve,
  startProgram, waitForState } from './harness.mjs';
import { DESKTOP, SIDEWAYS, UPRIGHT, assertInWindow, copySite, placeOf, windowOf }
  from './page_helpers.mjs';

const SIZES = [
  ['a desktop window, 1280x800', DESKTOP, { folded: false }],
  ['a phone held sideways, 844x390', SIDEWAYS, { folded: true, smallestText: 13, keysBeside: true }],
  ['a phone held upright, 390x844', UPRIGHT, { folded: true, turnLine: true }],
];

async function assertNothingScrolls(page) {
  const view = await windowOf(page);
  assert.ok(view.scrollWidth <= view.width && view.scrollHeight <= view.height,
    `the page is ${view.scrollWidth}x${view.scrollHeight} in a window of ${view.width}x${view.height}`);
  await assertInWindow(page, '.xterm-screen');
}

function textSize(page) {
  return page.evaluate(() => parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize));
}

async function assertTurnLine(page) {
  const line = await page.evaluate(() => {
    const element = document.getElementById('turn-phone');
    return { text: element.textContent, shown: element.checkVisibility(),
      height: element.getBoundingClientRect().height,
      lineHeight: parseFloat(getComputedStyle(element).lineHeight) };
  });
  assert.ok(line.shown, 'the line about turning the phone shows');
  assert.match(line.text, /Turn the phone sideways for larger text/);
  assert.ok(line.height < 1.5 * line.lineHeight, `one line: ${line.height} px high`);
}

async function assertZoomable(page) {
  const viewport = await page.evaluate(() => document.querySelector('meta[name="viewport"]').content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/i, viewport);
}

describe('the page in the window', { timeout: TEST_TIME * 8 }, () => {
  // The site, and a copy of it without a program's wasm, which fails to load; a desktop's
  // browser, and a phone's where the engine has one.
  const resources = {};
  const phones = !LACKS[BROWSER].touch;
  before(async () => {
    resources.brokenSite = copySite();
    fs.rmSync(path.join(resources.brokenSite.folder, 'primeseek.wasm'));
    resources.server = await serve();
    resources.broken = await serve({ folder: resources.brokenSite.folder });
    resources.desktop = await launchBrowser();
    if (phones) resources.phone = await launchBrowser({ touch: true });
  });
  after(async () => {
    await resources.desktop?.close();
    await resources.phone?.close();
    await resources.server?.close();
    await resources.broken?.close();
    resources.brokenSite?.remove();
  });

  for (const [name, viewport, expect] of SIZES) {
    const needs = viewport.hasTouch ? ['touch'] : [];
    const browser = () => (viewport.hasTouch ? resources.phone : resources.desktop).browser;
    engineTest(`${name}: a listing and the ended line fit, nothing scrolls`,
      { timeout: TEST_TIME, needs }, async () => {
        const page = await startProgram(browser(), resources.server, { viewport });
        try {
          await runSteps(page, ['1', '1000\r']);
          await assertNothingScrolls(page);
          assert.equal(await page.evaluate(() => document.getElementById('about').open), !expect.folded,
            'the texts above the screen are folded away on a phone only');
          if (expect.smallestText) {
            const size = await textSize(page);
            assert.ok(size >= expect.smallestText, `the text is ${size} px`);
          }
          if (expect.keysBeside) {
            const [screen, keys] = [await placeOf(page, '.xterm-screen'), await placeOf(page, '#keys')];
            assert.ok(keys.shown && keys.left >= screen.right && keys.top < screen.bottom,
              `the buttons ${JSON.stringify(keys)} stand beside the screen ${JSON.stringify(screen)}`);
          }
          if (expect.turnLine) await assertTurnLine(page);
          await assertZoomable(page);

          await page.keyboard.down('Control');
          await page.keyboard.press('Backslash');
          await page.keyboard.up('Control');
          await waitForState(page, 'ended');
          await assertInWindow(page, '#ended');
          await assertNothingScrolls(page);
        } finally {
          await page.closeAll();
        }
      });

    engineTest(`${name}: the failed line is in view`, { timeout: TEST_TIME, needs }, async () => {
      const page = await openPage(browser(), resources.broken.url('index.html'), { viewport });
      try {
        await waitForState(page, 'failed');
        await assertInWindow(page, '#failed');
        const view = await windowOf(page);
        assert.ok(view.scrollHeight <= view.height, `the page is ${view.scrollHeight} px high`);
      } finally {
        await page.closeAll();
      }
    });
  }
});
