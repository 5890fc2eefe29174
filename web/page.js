// The page: one of the two programs in an 80x25 terminal widget. The program's module
// (program.js and program.wasm) writes its bytes here and takes the keys typed into the
// widget; the page scales the widget's font to the window, gives touch screens the keys
// their keyboards lack, and says when the program has ended. The program's files load
// beside the widget's, not after it. In primeseek.html every file is packed inside the
// page itself (window.primeseekPacked); on the site they lie beside it.

const kPrograms = {
  primeseek: {other: 'primeseek737', otherLabel: 'primeseek737, in Greek letters'},
  primeseek737: {other: 'primeseek', otherLabel: 'primeseek, in Latin letters'},
};
const kColumns = 80;
const kRows = 25;
const kLargestFontPx = 28;
const kSmallestFontPx = 4;
const kFontStep = 0.1;
// The page's own face of the system's monospaced font (page.css), else the font itself.
const kScreenFont = '"primeseek screen"';
const kFontFamily = kScreenFont +
    ', "DejaVu Sans Mono", "Noto Sans Mono", Menlo, Consolas, "Liberation Mono", monospace';
const kBreak = '\x1c';  // Ctrl-\ reaches the widget as this byte: the break key
// The 16 colours of the PC's text screen, in the order of the terminal's colour numbers.
// Dark grey, the highlight's band, is darker than the PC's, so that the light grey text
// on it reads at a contrast of 4.7:1.
const kPalette = {
  foreground: '#aaaaaa', background: '#000000', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#3c3c3c', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};
// Where a phone's texts fold away, to leave the screen the room.
const kSmallWindow = '(max-width: 760px), (max-height: 500px)';
const kFocusable = 'a[href], button, input, select, textarea, summary, [tabindex]';

const parameters = new URLSearchParams(location.search);
const programName = parameters.get('program') in kPrograms ? parameters.get('program') : 'primeseek';
const packed = window.primeseekPacked ?? null;

function setState(state) {
  document.body.dataset.state = state;
}

// The module's address: beside the page, or made from the bytes packed in it.
function moduleAddress(name) {
  return packed ? packed.moduleAddress(name) : Promise.resolve('./' + name);
}

function fetchFile(name) {
  return packed ? packed.response(name) : fetch(name);
}

// This page's own file name, so that the single file links to itself.
function pageFile() {
  return location.pathname.split('/').pop() || 'index.html';
}

function linkTheOtherProgram() {
  const {other, otherLabel} = kPrograms[programName];
  document.title = programName;
  document.getElementById('program-name').textContent = programName;
  const link = document.getElementById('other-program');
  link.href = other === 'primeseek' ? pageFile() : pageFile() + '?program=' + other;
  link.textContent = otherLabel;
}

// The space the 80x25 screen may take: its place in the page's layout, and the room that
// the page leaves free below its last part (none where the screen's row takes the rest).
function spaceForScreen() {
  const box = document.getElementById('terminal').getBoundingClientRect();
  const bottom = Math.max(...[...document.body.children].map((e) => e.getBoundingClientRect().bottom));
  const padding = parseFloat(getComputedStyle(document.body).paddingBottom);
  return {width: box.width, height: box.height + window.innerHeight - padding - bottom};
}

function largestFontFor(scale, size) {
  return Math.min(kLargestFontPx, Math.floor(size * scale * 10) / 10);
}

// The widget measures every glyph again at each font size, so it starts at the size that
// the font's own measures give; fitFont then corrects what the widget's cells differ by.
function estimatedFontSize() {
  const context = document.createElement('canvas').getContext('2d');
  context.font = '100px ' + kFontFamily;
  const glyph = context.measureText('W');
  const cell = {width: glyph.width, height: glyph.fontBoundingBoxAscent + glyph.fontBoundingBoxDescent};
  const space = spaceForScreen();
  return largestFontFor(
      Math.min(space.width / (kColumns * cell.width), space.height / (kRows * cell.height)), 100);
}

function makeTerminal(Terminal) {
  const term = new Terminal({
    cols: kColumns,
    rows: kRows,
    scrollback: 0,
    cursorBlink: false,
    fontFamily: kFontFamily,
    fontSize: estimatedFontSize(),
    theme: kPalette,
  });
  term.open(document.getElementById('terminal'));
  return term;
}

function screenFits(term) {
  const shown = term.element.querySelector('.xterm-screen').getBoundingClientRect();
  const space = spaceForScreen();
  return shown.width <= space.width + 0.01 && shown.height <= space.height + 0.01;
}

// Sizes in tenths of a pixel, so that a step up and down comes back to the same size.
function setFontSize(term, size) {
  term.options.fontSize = Math.round(size * 10) / 10;
}

// The largest font, to a tenth of a pixel, that shows all 80 columns and 25 rows in their
// space: first as the widget's measures scale, then step by step on the widget itself,
// which rounds its cells to whole pixels.
function fitFont(term) {
  const shown = term.element.querySelector('.xterm-screen').getBoundingClientRect();
  const space = spaceForScreen();
  const scale = Math.min(space.width / shown.width, space.height / shown.height);
  setFontSize(term, Math.max(kSmallestFontPx, largestFontFor(scale, term.options.fontSize)));
  while (!screenFits(term) && term.options.fontSize > kSmallestFontPx) {
    setFontSize(term, term.options.fontSize - kFontStep);
  }
  while (term.options.fontSize < kLargestFontPx) {
    const fitting = term.options.fontSize;
    setFontSize(term, fitting + kFontStep);
    if (screenFits(term)) continue;
    setFontSize(term, fitting);
    return;
  }
}

// Typed text goes to the program as it is; the break byte only sets the break.
function feedTyped(program, data) {
  const parts = data.split(kBreak);
  parts.forEach((part, index) => {
    if (index > 0) program.breakKey();
    if (part !== '') program.typed(part);
  });
}

// Ctrl+Pause (Ctrl-Break) is the break key too; the widget itself sends nothing for it.
function isCtrlBreak(event) {
  return event.code === 'Pause' && event.ctrlKey && !event.shiftKey && !event.altKey;
}

// Ctrl+Shift+Down leaves the terminal, whose Tab and Shift+Tab are the program's keys. The
// program would take it only as a key without a character (a wrong key at the menu), and
// the browsers leave it to the page, where they keep F6, Ctrl+Tab and Alt with letters.
function isFocusKey(event) {
  return event.key === 'ArrowDown' && event.ctrlKey && event.shiftKey && !event.altKey &&
      !event.metaKey;
}

// The first control after the terminal that can take the focus, else the page's first.
function focusAfterTerminal() {
  const terminal = document.getElementById('terminal');
  const controls = [...document.querySelectorAll(kFocusable)].filter((element) =>
    !terminal.contains(element) && !element.disabled && element.tabIndex >= 0 &&
      element.checkVisibility());
  const after = controls.find((element) =>
    terminal.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
  (after ?? controls[0])?.focus();
}

function connectKeys(term, program) {
  term.onData((data) => feedTyped(program, data));
  // The page's own keys never reach the widget, and act once, on their key press.
  term.attachCustomKeyEventHandler((event) => {
    const leave = isFocusKey(event);
    if (!leave && !isCtrlBreak(event)) return true;
    if (event.type === 'keydown') {
      event.preventDefault();
      if (leave) focusAfterTerminal();
      else program.breakKey();
    }
    return false;
  });
  // Audio may start only from a user gesture: any key press or touch starts it.
  for (const type of ['keydown', 'pointerdown', 'touchend']) {
    window.addEventListener(type, () => program.startAudio(), true);
  }
}

// A touch on the terminal brings up the device's keyboard; the buttons give a touch screen
// the keys that its keyboard lacks, and keep the focus where it is.
function connectTouch(term, program) {
  const terminal = document.getElementById('terminal');
  terminal.addEventListener('touchend', () => term.focus());
  terminal.addEventListener('click', () => term.focus());
  const actions = {
    'key-enter': () => program.typed('\r'),
    'key-esc': () => program.typed('\x1b'),
    'key-break': () => program.breakKey(),
  };
  for (const [id, action] of Object.entries(actions)) {
    const button = document.getElementById(id);
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (document.body.dataset.state === 'running') action();
    });
  }
}

// The screen's text for screen readers, beside the drawn rows that they skip: on request
// only, since in that mode the widget leaves the text of a touch keyboard to the reader.
function connectScreenReader(term) {
  const box = document.getElementById('screen-reader');
  box.addEventListener('change', () => {
    term.options.screenReaderMode = box.checked;
    term.focus();
  });
}

function showEnded(term) {
  term.options.disableStdin = true;
  term.blur();
  document.getElementById('ended').hidden = false;
  setState('ended');
}

// The bytes that the program writes until it next waits go to the widget as one write.
// They are drawn no later (the widget parses only once the program waits), and parsed
// once instead of once for each of the program's operations.
function makeOutput(term) {
  let waiting = [];
  const flush = () => {
    if (waiting.length === 0) return;
    const bytes = new Uint8Array(waiting.reduce((length, part) => length + part.length, 0));
    let offset = 0;
    for (const part of waiting) {
      bytes.set(part, offset);
      offset += part.length;
    }
    waiting = [];
    term.write(bytes);
  };
  const write = (bytes) => {
    if (waiting.length === 0) queueMicrotask(flush);
    waiting.push(bytes);
  };
  return {write, flush};
}

// The module compiles from the response fetched at the start, while the widget loaded.
function compileFrom(wasm) {
  return (imports, receive) => {
    WebAssembly.instantiateStreaming(wasm, imports)
        .then((result) => receive(result.instance), showFailed);
    return {};
  };
}

// The text of ?keys=, percent-decoded only, so that a + stays the key +; empty when there
// is none or it cannot be decoded.
function linkKeys() {
  const field = location.search.slice(1).split('&').find((part) => part.startsWith('keys='));
  try {
    return field ? decodeURIComponent(field.slice('keys='.length)) : '';
  } catch {
    return '';
  }
}

// The offline copy of the site, once the menu has shown, so that it takes no bytes from
// the start. A single file has nothing to install.
function canInstallOffline() {
  return !packed && 'serviceWorker' in navigator && /^https?:$/.test(location.protocol);
}

function installOffline() {
  if (!canInstallOffline()) return;
  navigator.serviceWorker.register('service-worker.js').catch((error) => console.warn(error));
}

// The table, once the module holds it whole, goes to the offline copy, which then need
// not fetch it again; the worker keeps it only where it is the site's own table.
function keepTableOffline(table) {
  if (!canInstallOffline()) return;
  navigator.serviceWorker.ready.then((registration) => registration.active?.postMessage(
    {table: {url: new URL(table.url, location.href).href, bytes: table.bytes, etag: table.etag,
      lastModified: table.lastModified}}));
}

// Once the program first waits for a key, its menu is written: the keys of the link are
// typed then, each a key press of its own; once the menu is drawn, the rest of the table
// and the offline copy of the site come, so that nothing of them delays it.
function onFirstWait(term, program) {
  for (const key of linkKeys()) feedTyped(program, key);
  afterDrawn(term, () => {
    program.fetchRestOfTable();
    installOffline();
  });
}

// Calls done once the widget has drawn what it holds now: it parses what it is given in a
// task of its own and draws it in the next animation frame, before a frame's later callbacks.
function afterDrawn(term, done) {
  term.write('', () => requestAnimationFrame(() => setTimeout(done)));
}

// What the module calls: its bytes as it writes them, its key waits, and its end, shown
// once the last bytes are on the screen.
function makeProgram(term, wasm) {
  const output = makeOutput(term);
  let waited = false;
  const program = {
    write: output.write,
    ended: () => {
      output.flush();
      term.write('', () => showEnded(term));
    },
    onInputWait: () => {
      if (waited) return;
      waited = true;
      // After the program has gone to sleep: a key typed now wakes it as any key does.
      queueMicrotask(() => onFirstWait(term, program));
    },
    onTableHeld: keepTableOffline,
    onRuntimeInitialized: () => setState('running'),
    instantiateWasm: compileFrom(wasm),
    // Every file is found by the page, never by the module's own address.
    locateFile: (name) => name,
  };
  if (parameters.has('table')) program.tableUrl = parameters.get('table');
  else if (packed) program.tableBytes = packed.bytes('PR.999');
  return program;
}

// On a phone the texts above the screen fold away; they stay one touch away.
function foldTextsOnSmallWindows() {
  if (window.matchMedia(kSmallWindow).matches) document.getElementById('about').open = false;
}

async function start() {
  // A file URL's page cannot fetch the program's parts: its message says what to do.
  if (!packed && location.protocol === 'file:') return;
  const programModule = moduleAddress(programName + '.js').then((address) => import(address));
  const wasm = fetchFile(programName + '.wasm');
  linkTheOtherProgram();
  foldTextsOnSmallWindows();
  // The keys of a touch screen take their room before the screen is sized.
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) {
    document.body.classList.add('touch');
  }
  const {Terminal} = await import(await moduleAddress('xterm.mjs'));
  // The widget measures the font once it is there; a system without any of the faces
  // gets the font list's next.
  await document.fonts.load('16px ' + kScreenFont);
  const term = makeTerminal(Terminal);
  window.term = term;
  fitFont(term);
  window.addEventListener('resize', () => fitFont(term));
  document.getElementById('about').addEventListener('toggle', () => fitFont(term));
  connectScreenReader(term);
  document.getElementById('restart').addEventListener('click', (event) => {
    event.preventDefault();
    location.reload();
  });
  const program = makeProgram(term, wasm);
  window.program = program;
  const {default: createProgram} = await programModule;
  // The module adds typed, breakKey and startAudio to the object before it runs main.
  const running = createProgram(program);
  connectKeys(term, program);
  connectTouch(term, program);
  term.focus();
  await running;
}

function showFailed(error) {
  document.getElementById('failed').hidden = false;
  setState('failed');
  console.error(error);
}

start().catch(showFailed);
