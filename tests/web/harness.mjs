// What the browser tests share: the site served on loopback, the browser that
// PRIMESEEK_BROWSER names (chromium, the default, and firefox driven by puppeteer-core;
// webkit by WebDriver, webkit.mjs), the page's terminal read cell by cell, the native
// program's screens for comparison, and waits bounded in time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { serveSite } from '../../web/serve.mjs';
import { launchWebKit } from './webkit.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The packages are web/'s, installed there by `npm ci`.
const fromWeb = createRequire(path.join(ROOT, 'web', 'package.json'));
const { default: puppeteer } = await import(pathToFileURL(fromWeb.resolve('puppeteer-core')).href);
export const SITE = process.env.PRIMESEEK_SITE ?? path.join(ROOT, 'build-web/site');
export const NATIVE_BUILD = process.env.PRIMESEEK_BUILD ?? path.join(ROOT, 'build');
export const DEADLINE = 20000;  // ms for any one wait
export const TEST_TIME = 90000;  // ms for any one test
export const COLUMNS = 80;
export const LINES = 25;
export const HIGHLIGHT = 8;  // the background that stands for blinking on a steady console

const CHROMIUM_ARGS = ['--headless', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const ENGINES = ['chromium', 'firefox', 'webkit'];
export const BROWSER = process.env.PRIMESEEK_BROWSER || 'chromium';
if (!ENGINES.includes(BROWSER)) {
  throw new Error(`PRIMESEEK_BROWSER is ${BROWSER}: it names one of ${ENGINES.join(', ')}`);
}

/// What each engine's driver cannot do here, and why. A test that needs one of these is
/// not registered in that engine (engineTest): it neither runs nor passes there.
export const LACKS = {
  chromium: {},
  firefox: {
    'network-emulation': 'throttling the network is Chromium\'s DevTools protocol ' +
      '(Network.emulateNetworkConditions); WebDriver BiDi has no such command',
  },
  webkit: {
    touch: 'WebKitWebDriver emulates no touch screen: the page sees no touch points, and a ' +
      'touch pointer action arrives as the mouse',
    'network-emulation': 'throttling the network is Chromium\'s DevTools protocol; ' +
      'WebKitWebDriver has no such command',
    'init-script': 'WebKitWebDriver speaks classic WebDriver only, which runs no script ' +
      'before the page\'s own',
  },
};

/// node:test's test(), registered only where the engine has what options.needs names;
/// elsewhere a line says which test is left out and why.
export function engineTest(name, { needs = [], ...options }, body) {
  const lacking = needs.filter((need) => LACKS[BROWSER][need]);
  if (lacking.length === 0) return test(name, options, body);
  const reasons = lacking.map((need) => `${need}: ${LACKS[BROWSER][need]}`).join('; ');
  console.log(`not registered in ${BROWSER}: ${JSON.stringify(name)} (${reasons})`);
  return undefined;
}

function requireFile(file, what) {
  if (!fs.existsSync(file)) throw new Error(`${what} is missing: ${file}`);
  return file;
}

/// The Chromium to drive: PRIMESEEK_CHROMIUM, else Debian's, else the first on PATH.
export function chromiumPath() {
  if (process.env.PRIMESEEK_CHROMIUM) {
    return requireFile(process.env.PRIMESEEK_CHROMIUM, 'the Chromium that PRIMESEEK_CHROMIUM names');
  }
  const candidates = ['/usr/bin/chromium',
    ...(process.env.PATH ?? '').split(':').filter(Boolean).map((dir) => path.join(dir, 'chromium'))];
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) throw new Error('chromium is needed and not installed: apt-get install chromium');
  return found;
}

export function siteFile(name) {
  return requireFile(path.join(SITE, name),
    `the site's ${name} (build it: emcmake cmake -S . -B build-web ... && cmake --build build-web)`);
}

/// The Firefox to drive: PRIMESEEK_FIREFOX, else Debian's firefox-esr.
export function firefoxPath() {
  if (process.env.PRIMESEEK_FIREFOX) {
    return requireFile(process.env.PRIMESEEK_FIREFOX, 'the Firefox that PRIMESEEK_FIREFOX names');
  }
  if (!fs.existsSync('/usr/bin/firefox-esr')) {
    throw new Error('firefox-esr is needed and not installed: apt-get install firefox-esr');
  }
  return '/usr/bin/firefox-esr';
}

// Firefox's touch screen: WebDriver BiDi's setViewport leaves hasTouch to the browser, whose
// preferences give the page touch points and a coarse pointer; its touch actions then come
// as touch events. They hold for the whole browser, so a phone's tests launch one of their own.
const FIREFOX_TOUCH = { 'dom.maxtouchpoints.testing.value': 5,
  'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 };

function puppeteerOptions(profile, touch) {
  if (BROWSER === 'firefox') {
    // A fresh profile, headless; puppeteer speaks WebDriver BiDi to it. Firefox's audio
    // stays suspended on a machine without a sound device unless it plays to its mock one.
    return { browser: 'firefox', executablePath: firefoxPath(), headless: true,
      userDataDir: profile, env: { ...process.env, MOZ_HEADLESS: '1' },
      extraPrefsFirefox: { 'media.cubeb.force_mock_context': true,
        ...(touch ? FIREFOX_TOUCH : {}) } };
  }
  const args = [...CHROMIUM_ARGS, `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return { executablePath: chromiumPath(), headless: true, args };
}

// The browsers whose pages may emulate a phone (openPage's viewport with hasTouch).
const touchBrowsers = new WeakSet();

/// The engine's browser, headless, with a fresh profile in a temporary folder (for WebKit,
/// one for each browser context), removed by close(). touch: its pages may be a phone's,
/// with a touch screen (in Chromium every page may).
export async function launchBrowser({ touch = false } = {}) {
  if (BROWSER === 'webkit') {
    const browser = await launchWebKit(DEADLINE);
    return { browser, close: () => browser.close() };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `primeseek-${BROWSER}-`));
  let browser;
  try {
    browser = await puppeteer.launch({ ...puppeteerOptions(profile, touch),
      protocolTimeout: DEADLINE, timeout: DEADLINE });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  if (touch || BROWSER === 'chromium') touchBrowsers.add(browser);
  return {
    browser,
    async close() {
      await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// The site (or another folder) on a loopback port of its own. served holds one record a
/// request, as the server gives it.
export async function serve({ folder = SITE, ranges = true } = {}) {
  siteFile('index.html');
  const served = [];
  const server = await serveSite({ folder, ranges, onServed: (record) => served.push(record) });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    served,
    url: (address = '') => new URL(address, base).href,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

/// A page in a browser context of its own; what it logs and throws is kept in `problems`
/// for the failure messages. prepare(page) runs before it opens the address.
export async function openPage(browser, address, { viewport, prepare } = {}) {
  if ((viewport?.hasTouch || viewport?.isMobile) && LACKS[BROWSER].touch) {
    throw new Error(`${BROWSER} cannot emulate a phone: ${LACKS[BROWSER].touch}`);
  }
  if (viewport?.hasTouch && !touchBrowsers.has(browser)) {
    throw new Error(`a phone's page needs a browser launched with { touch: true } in ${BROWSER}`);
  }
  const { context, page } = await newPage(browser);
  try {
    page.setDefaultTimeout(DEADLINE);
    page.problems = [];
    page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') page.problems.push(`console: ${message.text()}`);
    });
    if (viewport) await page.setViewport(viewport);
    if (prepare) await prepare(page);
    page.opened = performance.now();
    await page.goto(address, { waitUntil: 'load' });
  } catch (error) {
    await context.close().catch(() => {});
    throw error;
  }
  page.closeAll = () => context.close();
  return page;
}

// Firefox's remote agent may discard a tab that it has just made in a new user context,
// while it waits for the tab's first document (its DiscardedBrowsingContextError): the
// page is then made once more, in a context of its own again.
const DISCARDED = /DiscardedBrowsingContextError|BrowsingContext does no longer exist/;

/// A page in a browser context of its own: {context, page}.
async function newPage(browser, again = BROWSER === 'firefox') {
  const context = await browser.createBrowserContext();
  try {
    return { context, page: await context.newPage() };
  } catch (error) {
    await context.close().catch(() => {});
    if (again && DISCARDED.test(error.message)) return newPage(browser, false);
    throw error;
  }
}

/// Every cell of the terminal's screen: its character and its attributes. A colour is
/// null (the default), a palette number, or "#rrggbb".
export function readScreen(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const colour = (cell, which) => {
      if (cell[`is${which}Default`]()) return null;
      const value = cell[`get${which}Color`]();
      if (cell[`is${which}Palette`]()) return value;
      return `#${value.toString(16).padStart(6, '0')}`;
    };
    const rows = [];
    for (let y = 0; y < window.term.rows; y++) {
      const line = buffer.getLine(buffer.baseY + y);
      const row = [];
      for (let x = 0; x < window.term.cols; x++) {
        const cell = line.getCell(x);
        row.push({ char: cell.getChars() || ' ', blink: Boolean(cell.isBlink()),
          bold: Boolean(cell.isBold()), reverse: Boolean(cell.isInverse()),
          fg: colour(cell, 'Fg'), bg: colour(cell, 'Bg') });
      }
      rows.push(row);
    }
    return { columns: window.term.cols, lines: window.term.rows, rows,
      cursor: { line: buffer.cursorY + 1, column: buffer.cursorX + 1 } };
  });
}

export function screenLines(screen) {
  return screen.rows.map((row) => row.map((cell) => cell.char).join('').trimEnd());
}

function describe(page, screen) {
  const shown = screen ? screenLines(screen).map((l, i) => `${String(i + 1).padStart(2)}|${l}`)
    .join('\n') : '(no screen)';
  const problems = page.problems.length ? `\n${page.problems.join('\n')}` : '';
  return `; the page's terminal shows:\n${shown}${problems}`;
}

/// Polls the screen until condition(screen, lines) holds; returns that screen.
export async function waitForScreen(page, condition, what, deadline = DEADLINE) {
  const end = performance.now() + deadline;
  let screen = null;
  for (;;) {
    screen = await page.evaluate(() => Boolean(window.term)) ? await readScreen(page) : null;
    if (screen && condition(screen, screenLines(screen))) return screen;
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}${describe(page, screen)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function waitForLine(page, number, text) {
  return waitForScreen(page, (_, lines) => lines[number - 1] === text,
    `line ${number} to read ${JSON.stringify(text)}`);
}

/// Waits until the page's state (loading, running, ended, failed) is the one wanted.
export async function waitForState(page, state, deadline = DEADLINE) {
  const end = performance.now() + deadline;
  for (;;) {
    const now = await page.evaluate(() => document.body?.dataset.state);
    if (now === state) return;
    if (performance.now() > end) {
      const screen = await page.evaluate(() => Boolean(window.term)) ? await readScreen(page) : null;
      throw new Error(`the page's state is ${now}, not ${state}${describe(page, screen)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/// Types the text key by key, each a key press where the keyboard has it; "\r" is Enter.
export async function type(page, text) {
  for (const char of text) {
    if (char === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(char);
  }
}

export async function focusTerminal(page) {
  await page.evaluate(() => window.term.focus());
}

const runPython = promisify(execFile);

/// The native programs' screens and texts, from native_screens.py on the native build.
export async function native(...args) {
  const env = { ...process.env, PYTHONDONTWRITEBYTECODE: '1' };
  env.PRIMESEEK_BIN ??= NATIVE_BUILD;
  env.PRIMESEEK_TEXTS ??= path.join(NATIVE_BUILD, 'generated');
  env.PRIMESEEK_TABLE ??= path.join(NATIVE_BUILD, 'run', 'PR.999');
  const script = path.join(ROOT, 'tests/web/native_screens.py');
  const { stdout } = await runPython('python3', [script, ...args],
    { env, timeout: DEADLINE * 2, maxBuffer: 1 << 24 });
  return JSON.parse(stdout);
}

let textsReport;
/// Both text sets as the native build wrote them out, with the start-up screen of each.
export async function nativeTexts() {
  textsReport ??= await native('texts');
  return textsReport;
}

/// The differences between the page's screen and the native program's: every cell that
/// the native terminal reports written must match in character, colours and attributes;
/// the cells after them must be blank and plain, without the highlight.
export function cellDifferences(screen, nativeScreen) {
  const differences = [];
  for (let y = 0; y < LINES; y++) {
    const written = nativeScreen.cells[y] ?? [];
    for (let x = 0; x < COLUMNS; x++) {
      const web = screen.rows[y][x];
      const want = written[x];
      const where = `line ${y + 1} column ${x + 1}`;
      if (want) {
        const fields = ['char', 'blink', 'bold', 'reverse'].filter((f) => web[f] !== want[f]);
        if (web.fg !== want.fg) fields.push('fg');
        if (web.bg !== want.bg) fields.push('bg');
        if (fields.length) {
          differences.push(`${where}: ${fields.join(', ')} differ: page ${JSON.stringify(web)}, native ${JSON.stringify(want)}`);
        }
      } else if (web.char !== ' ' || web.blink || web.reverse || web.bg === HIGHLIGHT) {
        differences.push(`${where}: page ${JSON.stringify(web)}, native shows nothing written`);
      }
    }
  }
  return differences;
}

export function assertSameCells(screen, nativeScreen) {
  const differences = cellDifferences(screen, nativeScreen);
  assert.deepEqual(differences.slice(0, 12), [],
    `${differences.length} cells differ from the native program's`);
}

/// A browser and the site's server for a group of tests, closed once they have run.
export function suiteResources(hooks, options, browserOptions) {
  const resources = {};
  hooks.before(async () => {
    resources.server = await serve(options);
    resources.launched = await launchBrowser(browserOptions);
    resources.browser = resources.launched.browser;
  });
  hooks.after(async () => {
    await resources.launched?.close();
    await resources.server?.close();
  });
  return resources;
}

export const SETTLED = 300;  // ms without a change, as native_screens.py waits

/// Waits until the screen has shown the same for SETTLED ms; returns it.
export async function settle(page) {
  let last = null;
  let since = performance.now();
  const end = since + DEADLINE;
  for (;;) {
    const screen = await readScreen(page);
    const now = JSON.stringify(screen);
    if (now !== last) [last, since] = [now, performance.now()];
    else if (performance.now() - since >= SETTLED) return screen;
    if (performance.now() > end) throw new Error(`the screen did not settle${describe(page, screen)}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The keys of the steps, by their tmux names, as puppeteer names them.
const KEYS = { BSpace: 'Backspace', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp',
  Down: 'ArrowDown', Escape: 'Escape', Enter: 'Enter', Home: 'Home', End: 'End', F5: 'F5' };

/// Types the steps as native_screens.py does, letting the screen settle after each. With
/// the native report of the same steps, each step first waits for the screen that the
/// native program showed after it, so that a slow answer is not taken for a settled one.
export async function runSteps(page, steps, nativeReport) {
  const awaited = async (index) => {
    const lines = nativeReport?.steps[index];
    if (lines) {
      await waitForScreen(page, (_, shown) => shown.every((line, i) => line === lines[i]),
        `the screen that the native program shows after ${JSON.stringify(steps.slice(0, index))}`);
    }
    return settle(page);
  };
  let screen = await awaited(0);
  for (const [index, step] of steps.entries()) {
    if (step.startsWith('key:')) {
      const key = KEYS[step.slice(4)];
      assert.ok(key, `no key named ${step}`);
      await page.keyboard.press(key);
    } else {
      await type(page, step);
    }
    screen = await awaited(index + 1);
  }
  return screen;
}

/// The page of a program, opened and running, at its menu, the terminal focused.
/// The address names the program only where it is not the default one; params adds to it.
export async function startProgram(browser, server, { program = 'primeseek', params = {},
  viewport, prepare } = {}) {
  const texts = (await nativeTexts())[program === 'primeseek737' ? 'cp737' : 'latin'].texts;
  const query = new URLSearchParams(program === 'primeseek' ? params : { program, ...params });
  const address = server.url(`index.html${query.size ? `?${query}` : ''}`);
  const page = await openPage(browser, address, { viewport, prepare });
  await waitForScreen(page, (_, lines) => lines.includes(texts.MenuLineNumber),
    `the menu of ${program}`);
  await waitForState(page, 'running');
  await focusTerminal(page);
  page.texts = texts;
  return page;
}

/// Lines and cursor as native_screens.py reports them, of the page's screen.
export function shownAsNative(screen) {
  return { lines: screenLines(screen), cursor: screen.cursor };
}
