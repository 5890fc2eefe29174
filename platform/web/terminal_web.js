// The page side of terminal_web.cpp. The page hands the module write(bytes) and
// ended(status) and calls the module's typed(text) and breakKey(); the typed bytes and the
// break wait here until the program takes them.
mergeInto(LibraryManager.library, {
  $WebTerminal: {
    input: [],           // typed bytes, oldest first
    breakPending: false,
    sleeper: null,       // the program's key wait: {wakeOnBreak, wake(code), timer}
    encoder: null,
    // term::Wake's values, in its order.
    kInput: 0,
    kTimeout: 1,
    kSignal: 2,

    wakeSleeper: function(code) {
      const sleeper = WebTerminal.sleeper;
      WebTerminal.sleeper = null;
      if (sleeper.timer !== null) clearTimeout(sleeper.timer);
      sleeper.wake(code);
    },

    typed: function(text) {
      WebTerminal.encoder = WebTerminal.encoder || new TextEncoder();
      for (const byte of WebTerminal.encoder.encode(text)) WebTerminal.input.push(byte);
      if (WebTerminal.sleeper && WebTerminal.input.length > 0) {
        WebTerminal.wakeSleeper(WebTerminal.kInput);
      }
    },

    // Only sets the break; the program ends at its next check point.
    breakKey: function() {
      WebTerminal.breakPending = true;
      if (WebTerminal.sleeper && WebTerminal.sleeper.wakeOnBreak) {
        WebTerminal.wakeSleeper(WebTerminal.kSignal);
      }
    },
  },

  $WebTerminal__postset: "Module['typed'] = WebTerminal.typed;" +
    "Module['breakKey'] = WebTerminal.breakKey;",

  web_write__deps: ['$WebTerminal'],
  // A copy: the program reuses its buffer before the widget parses the bytes.
  web_write: function(bytes, length) {
    Module['write'](HEAPU8.slice(bytes, bytes + length));
  },

  web_input_waiting__deps: ['$WebTerminal'],
  web_input_waiting: function() {
    return WebTerminal.input.length;
  },

  web_take_input__deps: ['$WebTerminal'],
  web_take_input: function(bytes, capacity) {
    const taken = WebTerminal.input.splice(0, capacity);
    HEAPU8.set(taken, bytes);
    return taken.length;
  },

  web_discard_input__deps: ['$WebTerminal'],
  web_discard_input: function() {
    WebTerminal.input.length = 0;
  },

  web_break_pending__deps: ['$WebTerminal'],
  web_break_pending: function() {
    return WebTerminal.breakPending ? 1 : 0;
  },

  web_take_break__deps: ['$WebTerminal'],
  web_take_break: function() {
    const pending = WebTerminal.breakPending;
    WebTerminal.breakPending = false;
    return pending ? 1 : 0;
  },

  // Called only with nothing typed and no break to wake it: sleeps until one comes or the
  // time runs out (a negative time: no limit).
  web_wait_input__deps: ['$WebTerminal'],
  web_wait_input: function(timeoutMs, wakeOnBreak) {
    return Asyncify.handleSleep(function(wake) {
      const sleeper = {wakeOnBreak: wakeOnBreak !== 0, wake: wake, timer: null};
      if (timeoutMs >= 0) {
        sleeper.timer = setTimeout(function() {
          sleeper.timer = null;
          WebTerminal.wakeSleeper(WebTerminal.kTimeout);
        }, timeoutMs);
      }
      WebTerminal.sleeper = sleeper;
    });
  },

  // The program has ended: the page is told, and the program's thread never wakes again.
  web_end: function(status) {
    return Asyncify.handleSleep(function() {
      Module['ended'](status);
    });
  },
});
