// What the tests of the page itself share: copies of the site in temporary folders, the
// page opened at any address (a file's too), where its parts stand in the window, and
// axe-core's report of the page.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { DEADLINE, ROOT, SITE, nativeTexts, openPage, siteFile, waitForScreen, waitForState,
  focusTerminal } from './harness.mjs';

const fromWeb = createRequire(path.join(ROOT, 'web', 'package.json'));
const AXE_SOURCE = fs.readFileSync(fromWeb.resolve('axe-core/axe.min.js'), 'utf8');

export const DESKTOP = { width: 1280, height: 800 };
export const SIDEWAYS = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const UPRIGHT = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

/// A temporary folder, removed by the returned function.
function temporaryFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-page-'));
  return { folder, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

/// The site's files named (all when none are) copied into a temporary folder, or into a
/// folder inside it (copy.site).
export function copySite(names = fs.readdirSync(SITE), { inside = '' } = {}) {
  const copy = temporaryFolder();
  copy.site = path.join(copy.folder, inside);
  fs.mkdirSync(copy.site, { recursive: true });
  for (const name of names) fs.copyFileSync(siteFile(name), path.join(copy.site, name));
  return copy;
}

/// Polls predicate(arg) in the page (it may return a promise) until it gives a true value,
/// which it returns.
export async function waitInPage(page, predicate, what, arg = null) {
  const end = performance.now() + DEADLINE;
  for (;;) {
    const value = await page.evaluate(predicate, arg).catch(() => null);
    if (value) return value;
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/// The page of a program at any address, once it shows its menu and runs; the terminal
/// focused, the program's texts in page.texts.
export async function openProgram(browser, address, { program = 'primeseek', viewport } = {}) {
  const texts = (await nativeTexts())[program === 'primeseek737' ? 'cp737' : 'latin'].texts;
  const page = await openPage(browser, address, { viewport });
  await waitForScreen(page, (_, lines) => lines.includes(texts.MenuLineNumber),
    `the menu of ${program} at ${address}`);
  await waitForState(page, 'running');
  await focusTerminal(page);
  page.texts = texts;
  return page;
}

/// Where an element stands in the window, and whether it shows; null when none matches.
export function placeOf(page, selector) {
  return page.evaluate((wanted) => {
    const element = document.querySelector(wanted);
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom,
      width: box.width, height: box.height, shown: element.checkVisibility() };
  }, selector);
}

/// The window and how far the page reaches beyond it.
export function windowOf(page) {
  return page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight,
    scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight }));
}

/// Fails unless the element shows, wholly inside the window.
export async function assertInWindow(page, selector) {
  const place = await placeOf(page, selector);
  const view = await windowOf(page);
  assert.ok(place?.shown, `${selector} is shown`);
  assert.ok(place.left >= 0 && place.top >= 0 && place.right <= view.width &&
    place.bottom <= view.height,
    `${selector} spans ${place.left}..${place.right} x ${place.top}..${place.bottom} of ${view.width}x${view.height}`);
}

/// axe-core's violations on the page as it is: rule, impact, how many elements and the
/// first of them, one string each, so that a failure names them.
export async function axeViolations(page) {
  await page.evaluate((source) => {
    if (!window.axe) (0, eval)(source);
  }, AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => `${v.id} (${v.impact}) at ${v.nodes.length}: ${v.nodes
      .slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  });
  return violations;
}

/// The element that holds the focus: its id, else its tag and class.
export function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element) return null;
    return element.id || `${element.tagName.toLowerCase()}.${element.className}`;
  });
}

/// Waits until the site's worker controls the page and its copy holds the whole table;
/// returns the copy's name and its table: length, SHA-256 and validators.
export function waitForOfflineTable(page) {
  return waitInPage(page, async () => {
    if (!navigator.serviceWorker.controller) return null;
    for (const name of await caches.keys()) {
      const table = await (await caches.open(name)).match('PR.999');
      if (!table) continue;
      const bytes = await table.clone().arrayBuffer();
      if (bytes.byteLength === 0) continue;
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return { name, length: bytes.byteLength,
        sha256: [...digest].map((b) => b.toString(16).padStart(2, '0')).join(''),
        etag: table.headers.get('ETag'), lastModified: table.headers.get('Last-Modified') };
    }
    return null;
  }, 'the offline copy of the site with its table');
}

/// The SHA-256 of a file, as waitForOfflineTable gives it.
export function fileDigest(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}
