// The page side of console_web.cpp, an Emscripten JS library. The page's interface to the
// module:
//   the page sets, on the object it hands the module:
//     write(bytes)    takes the console's bytes (a Uint8Array of its own) for the widget
//     ended(status)   the program has ended; the screen stays as it is
//     onInputWait()   optional: called each time the program goes to sleep until a key
//                     comes (a wait, not a poll), once it sleeps
//   the module adds, for the page to call:
//     typed(text)     one key press or one paste, as the widget hands it over: its keys are
//                     decoded as one piece, so an Esc typed alone is the Esc key however
//                     soon the next key follows
//     breakKey()      the break key: only sets the break, the program ends at its next check
// The pieces and the break wait here until the program takes them.
mergeInto(LibraryManager.library, {
  $WebConsole: {
    pieces: [],          // the typed pieces, oldest first, each a Uint8Array of UTF-8
    breakPending: false,
    sleeper: null,       // the program's key wait: {wakeOnBreak, wake}
    encoder: null,

    wakeSleeper: function() {
      const sleeper = WebConsole.sleeper;
      WebConsole.sleeper = null;
      sleeper.wake();
    },

    typed: function(text) {
      WebConsole.encoder = WebConsole.encoder || new TextEncoder();
      const piece = WebConsole.encoder.encode(text);
      if (piece.length === 0) return;
      WebConsole.pieces.push(piece);
      if (WebConsole.sleeper) WebConsole.wakeSleeper();
    },

    breakKey: function() {
      WebConsole.breakPending = true;
      if (WebConsole.sleeper && WebConsole.sleeper.wakeOnBreak) WebConsole.wakeSleeper();
    },
  },

  $WebConsole__postset: "Module['typed'] = WebConsole.typed;" +
    "Module['breakKey'] = WebConsole.breakKey;",

  web_write__deps: ['$WebConsole'],
  // A copy: the program reuses its buffer before the widget parses the bytes.
  web_write: function(bytes, length) {
    Module['write'](HEAPU8.slice(bytes, bytes + length));
  },

  web_piece_size__deps: ['$WebConsole'],
  web_piece_size: function() {
    return WebConsole.pieces.length > 0 ? WebConsole.pieces[0].length : -1;
  },

  web_take_piece__deps: ['$WebConsole'],
  web_take_piece: function(bytes) {
    HEAPU8.set(WebConsole.pieces.shift(), bytes);
  },

  web_discard_input__deps: ['$WebConsole'],
  web_discard_input: function() {
    WebConsole.pieces.length = 0;
  },

  web_break_pending__deps: ['$WebConsole'],
  web_break_pending: function() {
    return WebConsole.breakPending ? 1 : 0;
  },

  web_take_break__deps: ['$WebConsole'],
  web_take_break: function() {
    const pending = WebConsole.breakPending;
    WebConsole.breakPending = false;
    return pending ? 1 : 0;
  },

  // Called only with no piece waiting and no break to wake it: sleeps until one comes.
  web_wait_input__deps: ['$WebConsole'],
  web_wait_input: function(wakeOnBreak) {
    return Asyncify.handleSleep(function(wake) {
      WebConsole.sleeper = {wakeOnBreak: wakeOnBreak !== 0, wake: wake};
      if (Module['onInputWait']) Module['onInputWait']();
    });
  },

  // The program has ended: the page is told, and the program's thread never wakes again.
  web_end: function(status) {
    return Asyncify.handleSleep(function() {
      Module['ended'](status);
    });
  },
});
