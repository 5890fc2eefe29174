// The page: one of the two programs in an 80x25 terminal widget. The program's module
// (program.js and program.wasm) writes its bytes here and takes the keys typed into the
// widget; the page scales the widget's font to the window, gives touch screens the keys
// their keyboards lack, and says when the program has ended. The program's files load
// beside the widget's, not after it.

const kPrograms = {
  primeseek: {other: 'primeseek737', otherLabel: 'primeseek737, in Greek letters'},
  primeseek737: {other: 'primeseek', otherLabel: 'primeseek, in Latin letters'},
};
const kColumns = 80;
const kRows = 25;
const kLargestFontPx = 28;
const kRoomToGrow = 1.03;  // a font that fits stays unless 3 % more would fit too
const kFontFamily =
    '"DejaVu Sans Mono", "Noto Sans Mono", Menlo, Consolas, "Liberation Mono", monospace';
const kBreak = '\x1c';  // Ctrl-\ reaches the widget as this byte: the break key
// The 16 colours of the PC's text screen, in the order of the terminal's colour numbers.
const kPalette = {
  foreground: '#aaaaaa', background: '#000000', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const parameters = new URLSearchParams(location.search);
const programName = parameters.get('program') in kPrograms ? parameters.get('program') : 'primeseek';

function setState(state) {
  document.body.dataset.state = state;
}

function linkTheOtherProgram() {
  const {other, otherLabel} = kPrograms[programName];
  document.title = programName;
  document.getElementById('program-name').textContent = programName;
  const link = document.getElementById('other-program');
  link.href = other === 'primeseek' ? 'index.html' : 'index.html?program=' + other;
  link.textContent = otherLabel;
}

// The space the 80x25 screen may take: the window less what the page shows around it.
function spaceForScreen() {
  const terminal = document.getElementById('terminal');
  const others = document.body.getBoundingClientRect().height -
      terminal.getBoundingClientRect().height;
  return {width: document.documentElement.clientWidth, height: window.innerHeight - others};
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

// The largest font that shows all 80 columns and 25 rows in the window, measured on the
// widget itself. A screen that fits keeps its font unless it could grow by a step.
function fitFont(term) {
  const screen = term.element.querySelector('.xterm-screen');
  for (let pass = 0; pass < 3; ++pass) {
    const shown = screen.getBoundingClientRect();
    const space = spaceForScreen();
    const scale = Math.min(space.width / shown.width, space.height / shown.height);
    if (scale >= 1 && scale < kRoomToGrow) return;
    const size = largestFontFor(scale, term.options.fontSize);
    if (size === term.options.fontSize || size <= 1) return;
    term.options.fontSize = size;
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
  return event.type === 'keydown' && event.code === 'Pause' && event.ctrlKey &&
      !event.shiftKey && !event.altKey;
}

function connectKeys(term, program) {
  term.onData((data) => feedTyped(program, data));
  term.attachCustomKeyEventHandler((event) => {
    if (!isCtrlBreak(event)) return true;
    event.preventDefault();
    program.breakKey();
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

function loadScript(source) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = source;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + source));
    document.head.append(script);
  });
}

// The module compiles from the response fetched at the start, while the widget loaded.
function compileFrom(wasm) {
  return (imports, receive) => {
    WebAssembly.instantiateStreaming(wasm, imports)
        .then((result) => receive(result.instance), showFailed);
    return {};
  };
}

// What the module calls: its bytes as it writes them, and its end, shown once the last
// bytes are on the screen.
function makeProgram(term, wasm) {
  const output = makeOutput(term);
  const program = {
    write: output.write,
    ended: () => {
      output.flush();
      term.write('', () => showEnded(term));
    },
    onRuntimeInitialized: () => setState('running'),
    instantiateWasm: compileFrom(wasm),
  };
  if (parameters.has('table')) program.tableUrl = parameters.get('table');
  return program;
}

async function start() {
  const script = loadScript(programName + '.js');
  const wasm = fetch(programName + '.wasm');
  linkTheOtherProgram();
  // The keys of a touch screen take their room before the screen is sized.
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) {
    document.body.classList.add('touch');
  }
  const {Terminal} = await import('./xterm.mjs');
  const term = makeTerminal(Terminal);
  window.term = term;
  fitFont(term);
  window.addEventListener('resize', () => fitFont(term));
  connectScreenReader(term);
  document.getElementById('restart').addEventListener('click', (event) => {
    event.preventDefault();
    location.reload();
  });
  const program = makeProgram(term, wasm);
  window.program = program;
  await script;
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
