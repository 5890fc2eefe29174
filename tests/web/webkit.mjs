// WebKit for the browser tests: Debian's WebKitWebDriver and MiniBrowser, on a private Xvfb,
// driven by plain WebDriver calls, behind the part of puppeteer's Browser, BrowserContext
// and Page that the tests use. Each browser context is a driver and a MiniBrowser of its
// own (a driver holds one session), with its own home folder for a fresh profile.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const POLL = 25;  // ms between looks while waiting for a condition in the page

// Puppeteer's key names, as WebDriver's key actions take them.
const KEYS = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Pause: '\uE00B', Escape: '\uE00C', Space: ' ', PageUp: '\uE00E',
  PageDown: '\uE00F', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017',
  Meta: '\uE03D', Backslash: '\\',
};
for (let n = 1; n <= 12; n++) KEYS[`F${n}`] = String.fromCharCode(0xE030 + n);

function webDriverKey(key) {
  if (KEYS[key]) return KEYS[key];
  if ([...key].length === 1) return key;
  const named = /^(?:Key|Digit)(.)$/.exec(key);
  if (named) return named[1].toLowerCase();
  throw new Error(`no WebDriver key for ${key}`);
}

function webkitMissing() {
  return [DRIVER, MINIBROWSER, '/usr/bin/Xvfb'].filter((file) => !fs.existsSync(file));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/// A private X server on a display that it picks itself among the free ones (-displayfd).
async function startXvfb(deadline) {
  const child = startChild('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten',
    'tcp', '-noreset'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${errors}`)), deadline);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited with ${code}: ${errors}`));
    });
  });
  return { display, stop: () => stopChild(child) };
}

// The X servers and drivers started here: should the tests end without closing them, they
// end with the tests (the browsers go with their display).
const children = new Set();
process.on('exit', () => children.forEach((child) => child.kill('SIGKILL')));

function startChild(command, args, options) {
  const child = spawn(command, args, options);
  children.add(child);
  child.once('exit', () => children.delete(child));
  return child;
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGTERM');
    setTimeout(() => child.kill('SIGKILL'), 3000).unref();
  });
}

/// One WebDriver session: its commands as methods, failures thrown with the driver's message.
class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async command(method, route, body) {
    const response = await fetch(`${this.base}/session/${this.id}${route}`, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) {
      const error = new Error(`${value?.error}: ${value?.message}`);
      error.webDriver = value?.error;
      throw error;
    }
    return value;
  }
}

/// A driver with its MiniBrowser: a browser context of puppeteer's, holding one page.
async function startContext(display, deadline) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'primeseek-webkit-'));
  const env = { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: `${home}/config`,
    XDG_CACHE_HOME: `${home}/cache`, XDG_DATA_HOME: `${home}/data`,
    XDG_RUNTIME_DIR: `${home}/run`, MESA_SHADER_CACHE_DISABLE: 'true' };
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  let driver = null;
  const stop = async () => {
    if (driver) await stopChild(driver);
    // The browser's own processes may still be writing there for a moment after the driver.
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  try {
    const port = await freePort();
    driver = startChild(DRIVER, [`--port=${port}`], { env, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    const end = performance.now() + deadline;
    for (;;) {
      const ready = await fetch(`${base}/status`).then((r) => r.json(), () => null);
      if (ready?.value?.ready) break;
      if (driver.exitCode !== null || performance.now() > end) {
        throw new Error(`WebKitWebDriver did not start on port ${port}`);
      }
      await delay(POLL);
    }
    const created = await fetch(`${base}/session`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      } } }),
    }).then((r) => r.json());
    if (!created.value?.sessionId) {
      throw new Error(`WebKitWebDriver made no session: ${JSON.stringify(created.value)}`);
    }
    const session = new Session(base, created.value.sessionId);
    await session.command('POST', '/timeouts', { script: deadline * 3, pageLoad: deadline * 3 });
    return { session, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The page's errors, kept in the page until the next look: WebDriver reports none itself.
function collectProblems() {
  if (window.harnessProblems) return;
  const problems = [];
  window.harnessProblems = problems;
  window.addEventListener('error', (event) => problems.push({ kind: 'pageerror',
    text: event.message }));
  window.addEventListener('unhandledrejection', (event) => problems.push({ kind: 'pageerror',
    text: String(event.reason?.message ?? event.reason) }));
  const error = console.error.bind(console);
  console.error = (...args) => {
    problems.push({ kind: 'console', text: args.map(String).join(' ') });
    error(...args);
  };
}

/// What the tests use of puppeteer's Page, over one WebDriver session.
class WebKitPage {
  constructor(session) {
    this.session = session;
    this.timeout = 30000;
    this.handlers = { console: [], pageerror: [] };
    this.keyboard = {
      down: (key) => this.keys([{ type: 'keyDown', value: webDriverKey(key) }]),
      up: (key) => this.keys([{ type: 'keyUp', value: webDriverKey(key) }]),
      press: (key) => this.keys([{ type: 'keyDown', value: webDriverKey(key) },
        { type: 'keyUp', value: webDriverKey(key) }]),
      type: (text) => this.keys([...text].flatMap((char) => [
        { type: 'keyDown', value: webDriverKey(char) }, { type: 'keyUp', value: webDriverKey(char) }])),
    };
    const noTouch = () => Promise.reject(new Error('WebKitWebDriver has no touch screen'));
    this.touchscreen = { tap: noTouch };
    this.tap = noTouch;
  }

  setDefaultTimeout(ms) {
    this.timeout = ms;
  }

  on(event, handler) {
    if (!this.handlers[event]) throw new Error(`the WebKit page reports no ${event} events`);
    this.handlers[event].push(handler);
    return this;
  }

  report(problems) {
    for (const { kind, text } of problems ?? []) {
      const message = kind === 'console' ? { type: () => 'error', text: () => text }
        : new Error(text);
      for (const handler of this.handlers[kind]) handler(message);
    }
  }

  keys(actions) {
    return this.session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
      actions }] });
  }

  async goto(url) {
    await this.session.command('POST', '/url', { url });
    await this.evaluate(() => true);
  }

  url() {
    return this.session.command('GET', '/url');
  }

  /// As puppeteer's: a function with its arguments, or an expression; a promise is awaited.
  async evaluate(code, ...args) {
    const body = typeof code === 'function' ? `return (${code}).apply(null, args);`
      : `return eval(${JSON.stringify(code)});`;
    const script = `const args = arguments[0]; (${collectProblems})();
      const value = await (async () => { ${body} })();
      return { value, problems: window.harnessProblems.splice(0) };`;
    const result = await this.session.command('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        (async () => { ${script} })().then(done, (error) => done({ thrown: String(error?.stack ?? error) }));`,
      args: [args],
    });
    if (result?.thrown) throw new Error(`in the page: ${result.thrown}`);
    this.report(result.problems);
    return result.value;
  }

  evaluateOnNewDocument() {
    return Promise.reject(new Error('WebKitWebDriver runs no script before the page\'s own'));
  }

  async waitForFunction(code, options = {}, ...args) {
    const end = performance.now() + (options.timeout ?? this.timeout);
    for (;;) {
      const value = await this.evaluate(code, ...args);
      if (value) return { jsonValue: async () => value };
      if (performance.now() > end) throw new Error(`waiting for ${code} timed out`);
      await delay(POLL);
    }
  }

  $eval(selector, code, ...args) {
    return this.evaluate(`(${code})(document.querySelector(${JSON.stringify(selector)}),
      ...${JSON.stringify(args)})`);
  }

  $$eval(selector, code, ...args) {
    return this.evaluate(`(${code})([...document.querySelectorAll(${JSON.stringify(selector)})],
      ...${JSON.stringify(args)})`);
  }

  async $(selector) {
    const box = () => this.evaluate((chosen) => {
      const element = document.querySelector(chosen);
      if (!element) return null;
      const { x, y, width, height } = element.getBoundingClientRect();
      return { x, y, width, height };
    }, selector);
    return (await box()) ? { boundingBox: box } : null;
  }

  /// The window sized so that the page's viewport is width x height.
  async setViewport({ width, height, hasTouch, isMobile }) {
    if (hasTouch || isMobile) throw new Error('WebKitWebDriver emulates no phone');
    await this.session.command('POST', '/window/rect', { width, height });
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    await this.session.command('POST', '/window/rect', {
      width: 2 * width - inner[0], height: 2 * height - inner[1] });
  }

  async screenshot({ path: file } = {}) {
    const png = Buffer.from(await this.session.command('GET', '/screenshot'), 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }
}

/// A private Xvfb, and browser contexts on it as puppeteer's browser makes them.
export async function launchWebKit(deadline) {
  const missing = webkitMissing();
  if (missing.length) {
    throw new Error(`WebKit is needed and not installed (${missing.join(', ')}): ` +
      'apt-get install webkit2gtk-driver xvfb');
  }
  const xvfb = await startXvfb(deadline);
  const contexts = new Set();
  return {
    async createBrowserContext() {
      const { session, stop } = await startContext(xvfb.display, deadline);
      const context = {
        async newPage() {
          return new WebKitPage(session);
        },
        async close() {
          contexts.delete(context);
          await session.command('DELETE', '').catch(() => {});
          await stop();
        },
      };
      contexts.add(context);
      return context;
    },
    async version() {
      return 'WebKitGTK MiniBrowser';
    },
    async close() {
      await Promise.all([...contexts].map((context) => context.close()));
      await xvfb.stop();
    },
  };
}
