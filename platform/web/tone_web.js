// The page side of tone_web.cpp: each tone is a square wave scheduled on the audio clock
// right where the one before it ends. A browser starts audio only after a user gesture:
// the page calls the module's startAudio() on every key press and touch, and the tones
// queued before the first one are scheduled then. Every tone scheduled is logged in
// Module.toneLog ({start, end, frequency, type}, on the clock of Module.audioContext).
mergeInto(LibraryManager.library, {
  $WebTone: {
    kHertz: 1193182 / 1492,           // the PC timer's clock divided by 1492: 799.7 Hz
    kSeconds: 144 * 2048 / 1193182,   // 144 ticks of the clock divided by 2048: 0.247 s
    kQueueLimit: 32,
    kVolume: 0.1,
    kRecheckMs: 50,                   // how often a wait looks again while no audio runs
    // A tone that follows none starts this far ahead: the audio thread renders ahead of
    // currentTime, and a tone set at currentTime itself would lose its first few ms.
    kLeadSeconds: 0.03,
    context: null,
    output: null,
    unscheduled: 0,  // queued before audio could start
    tones: [],       // scheduled and not yet over: {oscillator, start, end}

    running: function() {
      return WebTone.context !== null && WebTone.context.state === 'running';
    },

    now: function() {
      return WebTone.context ? WebTone.context.currentTime : 0;
    },

    forgetEnded: function() {
      const now = WebTone.now();
      while (WebTone.tones.length > 0 && WebTone.tones[0].end <= now) WebTone.tones.shift();
    },

    // The tones queued behind the one that sounds.
    waiting: function() {
      const now = WebTone.now();
      return WebTone.unscheduled + WebTone.tones.filter(function(tone) {
        return tone.start > now;
      }).length;
    },

    lastEnd: function() {
      const tones = WebTone.tones;
      return tones.length > 0 ? tones[tones.length - 1].end : WebTone.now();
    },

    schedule: function() {
      const context = WebTone.context;
      const end = WebTone.lastEnd();
      const start = end > context.currentTime ? end : context.currentTime + WebTone.kLeadSeconds;
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = WebTone.kHertz;
      oscillator.connect(WebTone.output);
      oscillator.start(start);
      oscillator.stop(start + WebTone.kSeconds);
      const tone = {oscillator: oscillator, start: start, end: start + WebTone.kSeconds};
      WebTone.tones.push(tone);
      Module['toneLog'].push({start: tone.start, end: tone.end,
                              frequency: oscillator.frequency.value, type: oscillator.type});
    },

    add: function() {
      WebTone.forgetEnded();
      if (WebTone.context) {
        WebTone.schedule();
      } else {
        ++WebTone.unscheduled;
      }
    },

    // From a user gesture: the first one makes the audio, a later one resumes it.
    startAudio: function() {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      if (WebTone.context) {
        if (WebTone.context.state === 'suspended') WebTone.context.resume();
        return;
      }
      const context = new AudioContext();
      WebTone.context = context;
      Module['audioContext'] = context;
      WebTone.output = context.createGain();
      WebTone.output.gain.value = WebTone.kVolume;
      WebTone.output.connect(context.destination);
      for (; WebTone.unscheduled > 0; --WebTone.unscheduled) WebTone.schedule();
    },

    // Calls done once fewer than kQueueLimit tones wait: when the oldest waiting starts.
    whenRoom: function(done) {
      WebTone.forgetEnded();
      if (WebTone.waiting() < WebTone.kQueueLimit) return done();
      const now = WebTone.now();
      const next = WebTone.tones.find(function(tone) { return tone.start > now; });
      const ms = WebTone.running() && next ? (next.start - now) * 1000 : WebTone.kRecheckMs;
      setTimeout(function() { WebTone.whenRoom(done); }, Math.max(ms, 1));
    },

    // Calls done when the last tone has sounded. Audio that is not running sounds nothing
    // now: its tones play once it runs, and the program does not wait for them.
    whenSounded: function(done) {
      const left = WebTone.lastEnd() - WebTone.now();
      if (!WebTone.running() || left <= 0) return done();
      setTimeout(function() { WebTone.whenSounded(done); }, Math.max(left * 1000, 1));
    },
  },

  $WebTone__postset: "Module['toneLog'] = [];" +
    "Module['audioContext'] = null;" +
    "Module['startAudio'] = WebTone.startAudio;",

  web_tone_queue__deps: ['$WebTone'],
  web_tone_queue: function() {
    return Asyncify.handleSleep(function(wake) {
      WebTone.whenRoom(function() {
        WebTone.add();
        wake(0);
      });
    });
  },

  web_tone_wait__deps: ['$WebTone'],
  web_tone_wait: function() {
    return Asyncify.handleSleep(function(wake) {
      WebTone.whenSounded(function() { wake(0); });
    });
  },

  // The tones still waiting are dropped; the one that sounds plays to its end.
  web_tone_silence__deps: ['$WebTone'],
  web_tone_silence: function() {
    WebTone.unscheduled = 0;
    const now = WebTone.now();
    WebTone.tones = WebTone.tones.filter(function(tone) {
      if (tone.start <= now) return true;
      tone.oscillator.disconnect();
      return false;
    });
  },
});
