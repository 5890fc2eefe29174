// The page side of table_file_web.cpp: the table over HTTP, or from memory when the page
// hands the module the table's bytes (Module.tableBytes: a Uint8Array, or a Promise of one).
//
// Over HTTP the file is read in blocks of kBlockBytes, each kept once it has come. The open
// asks for the last block (a suffix range, which gives the length too), since the program
// reads the last record first: so the blocks are counted back from the end of the file.
// A later read brings in what it lacks with one request; the program's searches bisect the
// table, so a read that the reads before it bound closely brings in the whole stretch
// between them, where the rest of its search lies. Once the page says that the program's
// first screen is drawn (Module.fetchRestOfTable()), the blocks where every search begins
// come first, then the rest of the table in a few large requests. A read whose bytes are all
// held copies them at once, without a sleep.
//
// An answer is taken only when it holds exactly the bytes asked for: a 206 whose
// Content-Range names that range and the length seen at the open, with a body of that
// length, or a 200 with the whole file of that length (a server that answers no ranges).
// Every request after the open sends the open's validator (a strong ETag, else its
// Last-Modified) as If-Range, and every answer must carry the open's validators: a file
// that has changed on the server comes as the new file and is refused, so that blocks of
// two versions never mix. A failed request is tried once more; one unanswered for
// kTimeoutMs, or one that the break key stops, is not.
//
// Once the file is held whole, from the network, the page may keep it: the module calls
// Module.onTableHeld({url, bytes, etag, lastModified}) once, with the bytes of the one
// version that every answer was checked to be (the offline copy is made of them, so that a
// first visit fetches the table once).
mergeInto(LibraryManager.library, {
  $WebTable__postset: "Module['fetchRestOfTable'] = WebTable.screenShown;",
  $WebTable: {
    kBlockBytes: 4096,
    kBackgroundBytes: 256 * 1024,  // the most that one background request asks for
    kSpanBytes: 128 * 1024,        // the longest stretch that a read brings in for a search
    kBisections: 3,                // how many times the table is halved for the first blocks
    kTimeoutMs: 15000,             // the longest wait for an answer, or its next part
    // The failures, as table_file_web.cpp knows them; a refusal is the HTTP status.
    kUnreachable: 1,  // no answer, or none in time
    kWrongAnswer: 2,  // not the bytes asked for, or bytes of another version of the file
    kBroken: 3,       // the break key, pressed while the read waited
    files: [],        // by handle
    waits: [],        // the reads that wait, each stopped by the break key
    whenReadsDone: [],
    breakPressed: false,
    shown: false,     // the page has drawn the program's first screen

    // A failure as the requests throw it; `again`: whether one more try may mend it.
    failure: function(code, again) {
      return {failure: code, again: again};
    },

    wrong: function() {
      return WebTable.failure(WebTable.kWrongAnswer, true);
    },

    changed: function(file) {
      file.changed = true;
      return WebTable.failure(WebTable.kWrongAnswer, false);
    },

    // Whether the error is a failure that one more try cannot mend.
    isFinal: function(error) {
      return Boolean(error) && error.failure !== undefined && !error.again;
    },

    // A status that the server refuses with; its own errors may pass.
    refusal: function(status) {
      return WebTable.failure(status, status >= 500);
    },

    // The break key reaches the module as Module.breakKey(), the page's call: it also
    // stops the reads that wait, since the program looks at the break only once they end.
    hearBreak: function() {
      if (WebTable.breakHeard) return;
      WebTable.breakHeard = true;
      const breakKey = Module['breakKey'];
      Module['breakKey'] = function() {
        WebTable.breakPressed = true;
        breakKey();
        WebTable.waits.forEach(function(stop) { stop(); });
      };
    },

    // Runs exchange(signal) until it ends, with a way to stop it: {promise, stop(failure)}.
    // A stopped exchange rejects with the failure that stopped it.
    stoppable: function(exchange) {
      const controller = new AbortController();
      let stoppedBy = null;
      const stop = function(failure) {
        if (stoppedBy !== null) return;
        stoppedBy = failure;
        controller.abort();
      };
      const promise = exchange(controller.signal, stop).catch(function(error) {
        throw stoppedBy !== null ? stoppedBy : error;
      });
      return {promise: promise, stop: stop};
    },

    // One request: its response, and its body once check(response) has passed it; the
    // headers and each part of the body must come within kTimeoutMs of the one before.
    // check(response) returns the most bytes of body that it takes (null: none wanted), or
    // throws. until(stop) is handed the way to stop the request.
    exchange: function(url, headers, check, until) {
      const attempt = WebTable.stoppable(async function(signal, stop) {
        let timer = null;
        const restartTimer = function() {
          clearTimeout(timer);
          timer = setTimeout(function() {
            stop(WebTable.failure(WebTable.kUnreachable, false));
          }, WebTable.kTimeoutMs);
        };
        restartTimer();
        try {
          let response;
          try {
            // The blocks are kept here: the browser's cache would only add its own lookups.
            response = await fetch(url, {headers: headers, cache: 'no-store', signal: signal});
          } catch (error) {
            throw WebTable.failure(WebTable.kUnreachable, true);
          }
          let limit;
          try {
            limit = check(response);
          } finally {
            if (limit === undefined || limit === null) WebTable.dropBody(response);
          }
          const body = limit === null ? new Uint8Array(0)
                                      : await WebTable.readBody(response, limit, restartTimer);
          return {response: response, body: body};
        } finally {
          clearTimeout(timer);
        }
      });
      if (until) until(attempt.stop);
      return attempt.promise;
    },

    dropBody: function(response) {
      if (response.body) response.body.cancel().catch(function() {});
    },

    // The body, of at most limit bytes: more is not the answer asked for, nor is a body
    // that the network cuts.
    readBody: async function(response, limit, restartTimer) {
      if (!response.body) return new Uint8Array(0);
      const reader = response.body.getReader();
      const parts = [];
      let length = 0;
      for (;;) {
        let part;
        try {
          part = await reader.read();
        } catch (error) {
          throw WebTable.wrong();
        }
        if (part.done) break;
        restartTimer();
        length += part.value.length;
        if (length > limit) {
          reader.cancel().catch(function() {});
          throw WebTable.wrong();
        }
        parts.push(part.value);
      }
      const body = new Uint8Array(length);
      let at = 0;
      for (const part of parts) {
        body.set(part, at);
        at += part.length;
      }
      return body;
    },

    // Tries once more where a failure may pass.
    tryTwice: async function(attempt) {
      try {
        return await attempt();
      } catch (error) {
        if (WebTable.isFinal(error)) throw error;
        return attempt();
      }
    },

    // {first, last, length} from "bytes 0-4095/2138368"; null where it says otherwise.
    contentRange: function(response) {
      const match = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(response.headers.get('Content-Range') || '');
      return match ? {first: Number(match[1]), last: Number(match[2]), length: Number(match[3])}
                   : null;
    },

    // The validator that later requests send as If-Range: a strong ETag, else the date.
    validators: function(response) {
      const etag = response.headers.get('ETag');
      const lastModified = response.headers.get('Last-Modified');
      const strong = etag !== null && !etag.startsWith('W/');
      return {etag: etag, lastModified: lastModified,
              ifRange: strong ? etag : lastModified};
    },

    // Throws unless the answer comes from the version of the file that the open saw.
    checkVersion: function(file, response) {
      const now = WebTable.validators(response);
      const same = file.etag !== null ? now.etag === file.etag
                                      : now.lastModified === file.lastModified;
      if (!same) throw WebTable.changed(file);
    },

    wholeFile: function(url, whole) {
      return {url: url, length: whole.length, whole: whole, blocks: null};
    },

    // The file from now on read from its whole bytes, which the page is told of.
    holdWhole: function(file, whole) {
      file.whole = whole;
      file.blocks = null;
      const onHeld = Module['onTableHeld'];
      if (onHeld) {
        onHeld({url: file.url, bytes: whole, etag: file.etag, lastModified: file.lastModified});
      }
    },

    // Once every block has come, the blocks as one file.
    holdWholeOnceComplete: function(file) {
      const blocks = WebTable.blockOf(file, file.length - 1) + 1;
      if (file.blocks.size < blocks) return;
      const whole = new Uint8Array(file.length);
      file.blocks.forEach(function(bytes, block) {
        whole.set(bytes, WebTable.blockStart(file, block));
      });
      WebTable.holdWhole(file, whole);
    },

    // The blocks end at the end of the file, and at every kBlockBytes before it; the first
    // is the part of a block that is left at the start. They are numbered from 0 there.
    blockOf: function(file, offset) {
      return Math.floor((offset + file.shift) / WebTable.kBlockBytes);
    },

    blockStart: function(file, block) {
      return Math.max(0, block * WebTable.kBlockBytes - file.shift);
    },

    blockEnd: function(file, block) {
      return Math.min(file.length, (block + 1) * WebTable.kBlockBytes - file.shift);
    },

    // The open's request: the last block, and with it the file's length and validators.
    openOnce: function(url, until) {
      const size = WebTable.kBlockBytes;
      let range = null;
      const check = function(response) {
        if ([404, 410].includes(response.status)) return null;
        if (response.status === 416) {  // no last block to send: an empty file
          if (/^bytes \*\/0$/.test(response.headers.get('Content-Range') || '')) return null;
          throw WebTable.wrong();
        }
        if (response.status === 200) return Infinity;
        if (response.status !== 206) throw WebTable.refusal(response.status);
        range = WebTable.contentRange(response);
        if (range === null || range.last !== range.length - 1 ||
            range.first !== Math.max(0, range.length - size)) {
          throw WebTable.wrong();
        }
        return range.last - range.first + 1;
      };
      return WebTable.exchange(url, {'Range': 'bytes=-' + size}, check, until)
          .then(function(answer) {
            const response = answer.response;
            if (response.status !== 200 && response.status !== 206) {
              return WebTable.wholeFile(url, new Uint8Array(0));
            }
            if (response.status === 200) {
              const file = Object.assign({url: url, length: answer.body.length},
                                         WebTable.validators(response));
              WebTable.holdWhole(file, answer.body);
              return file;
            }
            if (answer.body.length !== range.last - range.first + 1) throw WebTable.wrong();
            const file = Object.assign({url: url, length: range.length, whole: null,
                                        blocks: new Map(), changed: false,
                                        shift: (size - range.length % size) % size,
                                        reads: [], fetching: new Map()},
                                       WebTable.validators(response));
            WebTable.keep(file, range.first, answer.body);
            WebTable.holdWholeOnceComplete(file);
            return file;
          });
    },

    // The file, as the page hands it or as the server has it; a table that the server does
    // not have is an empty one.
    open: async function(url, until) {
      if (Module['tableBytes']) {
        const bytes = await Module['tableBytes'];
        if (!(bytes instanceof Uint8Array)) throw WebTable.wrong();
        return WebTable.wholeFile(url, bytes);
      }
      return WebTable.tryTwice(function() { return WebTable.openOnce(url, until); });
    },

    // Keeps the whole blocks that bytes (from offset first on) hold.
    keep: function(file, first, bytes) {
      const end = first + bytes.length;
      let block = WebTable.blockOf(file, first);
      if (WebTable.blockStart(file, block) < first) ++block;
      for (; block * WebTable.kBlockBytes - file.shift < end; ++block) {
        const from = WebTable.blockStart(file, block);
        const to = WebTable.blockEnd(file, block);
        if (to > end) break;
        file.blocks.set(block, bytes.subarray(from - first, to - first));
      }
    },

    // One request for the blocks from first to last; the server may send the whole file.
    fetchBlocksOnce: function(file, first, last, until) {
      const from = WebTable.blockStart(file, first);
      const to = WebTable.blockEnd(file, last) - 1;
      const check = function(response) {
        if (response.status === 416) throw WebTable.changed(file);  // the file got shorter
        if (response.status !== 200 && response.status !== 206) {
          throw response.status >= 500 ? WebTable.refusal(response.status) : WebTable.wrong();
        }
        WebTable.checkVersion(file, response);
        if (response.status === 200) return file.length;
        const range = WebTable.contentRange(response);
        if (range === null) throw WebTable.wrong();
        if (range.length !== file.length) throw WebTable.changed(file);
        if (range.first !== from || range.last !== to) throw WebTable.wrong();
        return to - from + 1;
      };
      const headers = {'Range': 'bytes=' + from + '-' + to};
      if (file.ifRange !== null) headers['If-Range'] = file.ifRange;
      return WebTable.exchange(file.url, headers, check, until).then(function(answer) {
        if (file.whole) return;
        if (answer.response.status === 200) {
          if (answer.body.length !== file.length) throw WebTable.wrong();
          WebTable.holdWhole(file, answer.body);
          return;
        }
        if (answer.body.length !== to - from + 1) throw WebTable.wrong();
        WebTable.keep(file, from, answer.body);
        WebTable.holdWholeOnceComplete(file);
      });
    },

    fetchBlocks: function(file, first, last, until) {
      return WebTable.tryTwice(function() {
        if (file.changed) throw WebTable.failure(WebTable.kWrongAnswer, false);
        return WebTable.fetchBlocksOnce(file, first, last, until);
      });
    },

    // fetchBlocks, where a read that needs one of the blocks meanwhile waits for this
    // request instead of making its own; it learns the request's failure, if any.
    fetchShared: function(file, first, last, until) {
      const fetched = WebTable.fetchBlocks(file, first, last, until);
      const settled = fetched.then(function() { return null; }, function(error) { return error; });
      for (let block = first; block <= last; ++block) file.fetching.set(block, settled);
      settled.then(function() {
        for (let block = first; block <= last; ++block) {
          if (file.fetching.get(block) === settled) file.fetching.delete(block);
        }
      });
      return fetched;
    },

    // Where offset stands among the offsets read so far, in order.
    readsBefore: function(file, offset) {
      let low = 0;
      let high = file.reads.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (file.reads[middle] < offset) low = middle + 1;
        else high = middle;
      }
      return low;
    },

    noteRead: function(file, offset) {
      const at = WebTable.readsBefore(file, offset);
      if (file.reads[at] !== offset) file.reads.splice(at, 0, offset);
    },

    // What a read that misses brings in: its own bytes, or all between the nearest reads
    // on either side, where those are close: the rest of a search lies there.
    stretch: function(file, offset, end) {
      const at = WebTable.readsBefore(file, offset);
      const below = at > 0 ? file.reads[at - 1] : 0;
      const above = at < file.reads.length && file.reads[at] > offset ? file.reads[at]
                                                                      : file.length;
      if (above - below > WebTable.kSpanBytes) return {from: offset, to: end};
      return {from: Math.min(below, offset), to: Math.max(above, end)};
    },

    // The requests under way for the blocks that the read of offset to end lacks.
    underWay: function(file, offset, end) {
      const wanted = WebTable.missing(file, offset, end);
      const requests = new Set();
      for (let block = wanted.first; block <= wanted.last; ++block) {
        if (file.fetching.has(block)) requests.add(file.fetching.get(block));
      }
      return [...requests];
    },

    // Brings in what the read of offset to end lacks: once the requests under way for its
    // blocks are over, what is still missing of its stretch (taken before the read was
    // noted), with one request.
    bringIn: async function(file, offset, end, stretch, until) {
      const waiting = WebTable.underWay(file, offset, end);
      if (waiting.length > 0) {
        const failures = await new Promise(function(resolve, reject) {
          until(reject);
          Promise.all(waiting).then(resolve);
        });
        if (WebTable.missing(file, offset, end) === null) return;
        // A server that left it unanswered, or a file that has changed, fails the read too.
        const fatal = failures.find(WebTable.isFinal);
        if (fatal) throw fatal;
      }
      const wanted = WebTable.missing(file, stretch.from, stretch.to);
      await WebTable.fetchShared(file, wanted.first, wanted.last, until);
    },

    // The blocks of bytes offset to end that are not held: from the first to the last of
    // them, or null when every one is held.
    missing: function(file, offset, end) {
      if (file.whole || offset >= end) return null;
      let first = WebTable.blockOf(file, offset);
      let last = WebTable.blockOf(file, end - 1);
      while (first <= last && file.blocks.has(first)) ++first;
      while (last >= first && file.blocks.has(last)) --last;
      return first <= last ? {first: first, last: last} : null;
    },

    // Copies the held bytes from offset on, up to count of them, to the program's memory.
    copy: function(file, offset, count, to) {
      const end = Math.min(offset + count, file.length);
      if (file.whole) {
        if (offset < end) HEAPU8.set(file.whole.subarray(offset, end), to);
        return;
      }
      for (let at = offset; at < end;) {
        const block = WebTable.blockOf(file, at);
        const within = at - WebTable.blockStart(file, block);
        const part = file.blocks.get(block).subarray(within, within + end - at);
        HEAPU8.set(part, to + at - offset);
        at += part.length;
      }
    },

    // Runs request(until) as a wait of the program's: the break key stops it, since the
    // program looks at the break only once the wait is over.
    waitFor: async function(request) {
      const broken = WebTable.failure(WebTable.kBroken, false);
      if (WebTable.breakPressed) throw broken;
      let stopAttempt = null;
      const stop = function() { if (stopAttempt) stopAttempt(broken); };
      WebTable.waits.push(stop);
      try {
        return await request(function(attemptStop) {
          stopAttempt = attemptStop;
          if (WebTable.breakPressed) attemptStop(broken);
        });
      } finally {
        WebTable.waits.splice(WebTable.waits.indexOf(stop), 1);
        if (WebTable.waits.length === 0) {
          WebTable.whenReadsDone.forEach(function(done) { done(); });
          WebTable.whenReadsDone = [];
        }
      }
    },

    // Resolves once no read of the program's waits.
    readsDone: function() {
      return new Promise(function(resolve) { WebTable.whenReadsDone.push(resolve); });
    },

    failureCode: function(error) {
      return error && error.failure !== undefined ? error.failure : WebTable.kWrongAnswer;
    },

    // The blocks that the reads have not brought in come once the program's first screen
    // is drawn, so that nothing of them delays it. They come in runs of kBackgroundBytes,
    // each taken as a read's blocks are; a failure ends only the background: the reads
    // bring in their own.
    fetchRestOnceShown: function(file) {
      if (WebTable.shown && file.blocks) WebTable.fetchRest(file).catch(function() {});
    },

    // The page's call, once the program's first screen is on the page.
    screenShown: function() {
      if (WebTable.shown) return;
      WebTable.shown = true;
      WebTable.files.forEach(function(file) { if (file) WebTable.fetchRestOnceShown(file); });
    },

    // The blocks at the table's first bisection points, each with its neighbour where the
    // point is near a block's edge: a search's first reads lie within a record or so of them.
    bisectionBlocks: function(file) {
      const near = WebTable.kBlockBytes / 8;
      const parts = 1 << WebTable.kBisections;
      const runs = [];
      for (let part = 1; part < parts; ++part) {
        const point = Math.floor(file.length * part / parts);
        const wanted = WebTable.missing(file, Math.max(0, point - near),
                                        Math.min(file.length, point + near));
        if (wanted !== null) runs.push(wanted);
      }
      return runs;
    },

    // The next run of blocks from block on that are neither held nor asked for, of at most
    // kBackgroundBytes; null when there is none.
    nextRun: function(file, block) {
      const blocks = WebTable.blockOf(file, file.length - 1) + 1;
      const lacking = function(b) { return !file.blocks.has(b) && !file.fetching.has(b); };
      let first = block;
      while (first < blocks && !lacking(first)) ++first;
      if (first === blocks) return null;
      let last = first;
      const most = first + WebTable.kBackgroundBytes / WebTable.kBlockBytes - 1;
      while (last < most && last + 1 < blocks && lacking(last + 1)) ++last;
      return {first: first, last: last};
    },

    fetchRest: async function(file) {
      await Promise.all(WebTable.bisectionBlocks(file).map(function(run) {
        return WebTable.fetchShared(file, run.first, run.last).catch(function() {});
      }));
      for (let block = 0; ;) {
        // The reads come first: a run waits until none is waiting. A read's answer runs the
        // program on to its next read within the same task: the run looks again a task later.
        do {
          while (WebTable.waits.length > 0) await WebTable.readsDone();
          await new Promise(function(resolve) { setTimeout(resolve); });
        } while (WebTable.waits.length > 0);
        if (file.whole || file.closed || WebTable.breakPressed) return;
        const run = WebTable.nextRun(file, block);
        if (run === null) return;
        await WebTable.fetchBlocks(file, run.first, run.last);
        block = run.last + 1;
      }
    },
  },

  web_table_open__deps: ['$WebTable'],
  web_table_open: function(path) {
    const url = Module['tableUrl'] || UTF8ToString(path);
    WebTable.hearBreak();
    return Asyncify.handleSleep(function(wake) {
      WebTable.waitFor(function(until) { return WebTable.open(url, until); })
          .then(function(file) {
            WebTable.files.push(file);
            WebTable.fetchRestOnceShown(file);
            wake(WebTable.files.length - 1);
          }, function(error) {
            wake(-WebTable.failureCode(error));
          });
    });
  },

  web_table_length__deps: ['$WebTable'],
  web_table_length: function(handle) {
    return WebTable.files[handle].length;
  },

  // Bytes beyond the end of the file are left as they are. Held bytes wake the program
  // before it sleeps: it goes on at once.
  web_table_read__deps: ['$WebTable'],
  web_table_read: function(handle, offset, bytes, count) {
    const file = WebTable.files[handle];
    return Asyncify.handleSleep(function(wake) {
      const end = Math.min(offset + count, file.length);
      const held = WebTable.missing(file, offset, end) === null;
      const stretch = held ? null : WebTable.stretch(file, offset, end);
      if (file.reads) WebTable.noteRead(file, offset);
      if (held) {
        WebTable.copy(file, offset, count, bytes);
        return wake(0);
      }
      WebTable.waitFor(function(until) {
        return WebTable.bringIn(file, offset, end, stretch, until);
      }).then(function() {
        WebTable.copy(file, offset, count, bytes);
        wake(0);
      }, function(error) {
        wake(WebTable.failureCode(error));
      });
    });
  },

  web_table_close__deps: ['$WebTable'],
  web_table_close: function(handle) {
    WebTable.files[handle].closed = true;
    WebTable.files[handle] = null;
  },
});
