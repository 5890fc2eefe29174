// The page side of tone_web.cpp: the tone queue keeps its time on the page's clock, and
// each tone sounds as a square wave on the audio clock while the page's audio runs.
//
// A tone counts as sounding for 0.247 s from the end of the one before it (or from when it
// is queued, when none sounds), whether or not anything is heard: so the queue's room and
// the wait for the last tone never depend on the audio, which may never run (no output
// device, audio refused by the browser, a context the system interrupts). A browser starts
// audio only after a user gesture: the page calls the module's startAudio() on every key
// press and touch; tones whose time has not yet passed when it starts running sound then.
// When the page sets Module.toneLog to an array, each tone is logged there:
// {queued, start, end} on the page's clock (s), and its {audioStart, audioEnd} once heard.
mergeInto(LibraryManager.library, {
  $WebTone: {
    kHertz: 1193182 / 1492,           // the PC timer's clock divided by 1492: 799.7 Hz
    kSeconds: 144 * 2048 / 1193182,   // 144 ticks of the clock divided by 2048: 0.247 s
    kQueueLimit: 32,
    kVolume: 0.1,
    // A tone that follows none starts this far ahead: the audio thread renders ahead of
    // currentTime, and a tone set at currentTime itself would lose its first few ms.
    kLeadSeconds: 0.03,
    context: null,
    output: null,
    tones: [],      // queued and not yet over, on the page's clock: {start, end, oscillator, log}
    heardUntil: 0,  // where the tones played so far end, on the audio clock

    now: function() {
      return performance.now() / 1000;
    },

    running: function() {
      return WebTone.context !== null && WebTone.context.state === 'running';
    },

    forgetEnded: function() {
      const now = WebTone.now();
      while (WebTone.tones.length > 0 && WebTone.tones[0].end <= now) WebTone.tones.shift();
    },

    // The tones queued behind the one that sounds.
    waiting: function() {
      const now = WebTone.now();
      return WebTone.tones.filter(function(tone) { return tone.start > now; }).length;
    },

    lastEnd: function() {
      const tones = WebTone.tones;
      return tones.length > 0 ? tones[tones.length - 1].end : WebTone.now();
    },

    // Plays the tone on the audio clock, right after those played before it.
    sound: function(tone) {
      const context = WebTone.context;
      const after = WebTone.heardUntil;
      const start = after > context.currentTime ? after : context.currentTime + WebTone.kLeadSeconds;
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = WebTone.kHertz;
      oscillator.connect(WebTone.output);
      oscillator.start(start);
      oscillator.stop(start + WebTone.kSeconds);
      tone.oscillator = oscillator;
      tone.audioEnd = start + WebTone.kSeconds;
      WebTone.heardUntil = tone.audioEnd;
      if (tone.log) Object.assign(tone.log, {audioStart: start, audioEnd: tone.audioEnd});
    },

    add: function() {
      WebTone.forgetEnded();
      const now = WebTone.now();
      const start = WebTone.lastEnd();
      const tone = {start: start, end: start + WebTone.kSeconds, oscillator: null, log: null};
      const log = Module['toneLog'];
      if (Array.isArray(log)) {
        tone.log = {queued: now, start: tone.start, end: tone.end};
        log.push(tone.log);
      }
      WebTone.tones.push(tone);
      if (WebTone.running()) WebTone.sound(tone);
    },

    // The tones whose time has not passed, once the audio runs.
    soundUnheard: function() {
      if (!WebTone.running()) return;
      WebTone.forgetEnded();
      for (const tone of WebTone.tones) {
        if (!tone.oscillator) WebTone.sound(tone);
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
      context.addEventListener('statechange', WebTone.soundUnheard);
      WebTone.soundUnheard();
    },

    // Calls done once fewer than kQueueLimit tones wait: when the oldest waiting starts.
    whenRoom: function(done) {
      WebTone.forgetEnded();
      if (WebTone.waiting() < WebTone.kQueueLimit) return done();
      const now = WebTone.now();
      const next = WebTone.tones.find(function(tone) { return tone.start > now; });
      setTimeout(function() { WebTone.whenRoom(done); }, Math.max((next.start - now) * 1000, 1));
    },

    // Calls done when the last tone has sounded: its time on the page's clock is over, and
    // so is its sound where the audio plays it.
    whenSounded: function(done) {
      const heard = WebTone.running() ? WebTone.heardUntil - WebTone.context.currentTime : 0;
      const left = Math.max(WebTone.lastEnd() - WebTone.now(), heard);
      if (left <= 0) return done();
      setTimeout(function() { WebTone.whenSounded(done); }, Math.max(left * 1000, 1));
    },
  },

  $WebTone__postset: "Module['audioContext'] = null;" +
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
    const now = WebTone.now();
    WebTone.tones = WebTone.tones.filter(function(tone) {
      if (tone.start <= now) return true;
      if (tone.oscillator) tone.oscillator.disconnect();
      return false;
    });
    const sounding = WebTone.tones.find(function(tone) { return tone.oscillator; });
    WebTone.heardUntil = sounding ? sounding.audioEnd : 0;
  },
});
