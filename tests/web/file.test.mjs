// From a file, with no server: primeseek.html, alone in a folder, shows the start-up
// screens of both programs and lists cell by cell as the native program does, loading
// nothing but itself; the site's index.html opened as a file says what to do instead.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { TEST_TIME, assertSameCells, launchBrowser, native, nativeTexts, openPage, runSteps,
  screenLines } from './harness.mjs';
import { copySite, openProgram, placeOf } from './page_helpers.mjs';

// Each program, its text set, and the steps of a listing to compare cell by cell.
const PROGRAMS = [
  ['primeseek', '', 'latin', ['1', '1000\r']],
  ['primeseek737', '?program=primeseek737', 'cp737', ['2', '1000000\r', '\r']],
];

/// Every address that the page has loaded anything from, but data and blob addresses.
function loadedFrom(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name)
    .filter((name) => !/^(data|blob):/.test(name)));
}

describe('from a file', { timeout: TEST_TIME * 5 }, () => {
  // primeseek.html alone in a folder; the whole site in another.
  const resources = {};
  before(async () => {
    resources.single = copySite(['primeseek.html']);
    resources.site = copySite();
    resources.chromium = await launchBrowser();
    resources.browser = resources.chromium.browser;
  });
  after(async () => {
    await resources.chromium?.close();
    resources.single?.remove();
    resources.site?.remove();
  });

  for (const [program, query, textSet, steps] of PROGRAMS) {
    test(`primeseek.html${query}: the start-up screen and a listing, cell by cell`,
      { timeout: TEST_TIME }, async () => {
        const address = pathToFileURL(path.join(resources.single.folder, 'primeseek.html')).href + query;
        const [expected, page] = await Promise.all([native('screen', program, ...steps),
          openProgram(resources.browser, address, { program })]);
        try {
          const startUp = (await nativeTexts())[textSet].startUpScreen;
          assert.deepEqual(screenLines(await runSteps(page, [])), startUp);
          const screen = await runSteps(page, steps, expected);
          assertSameCells(screen, expected);
          assert.deepEqual(await loadedFrom(page), [], 'nothing loaded from outside the file');
          assert.deepEqual(page.problems, []);
        } finally {
          await page.closeAll();
        }
      });
  }

  test('primeseek.html links the other program to itself', { timeout: TEST_TIME }, async () => {
    const file = pathToFileURL(path.join(resources.single.folder, 'primeseek.html')).href;
    const page = await openProgram(resources.browser, file);
    try {
      const link = await page.evaluate(() => document.getElementById('other-program').href);
      assert.equal(link, `${file}?program=primeseek737`);
    } finally {
      await page.closeAll();
    }
  });

  test('index.html opened as a file says to open primeseek.html or serve the folder',
    { timeout: TEST_TIME }, async () => {
      const page = await openPage(resources.browser,
        pathToFileURL(path.join(resources.site.folder, 'index.html')).href);
      try {
        const message = await page.evaluate(() => {
          const element = document.getElementById('from-file');
          return { text: element.textContent.replace(/\s+/g, ' '), shown: element.checkVisibility(),
            links: [...element.querySelectorAll('a')].map((a) => a.getAttribute('href')) };
        });
        assert.ok(message.shown, 'the message shows');
        assert.match(message.text, /Open primeseek\.html .* or put the folder on a web site/);
        assert.ok(message.links.includes('primeseek.html'), message.links.join());
        assert.equal((await placeOf(page, '#terminal')).shown, false, 'no empty screen beside it');
      } finally {
        await page.closeAll();
      }
    });
});
