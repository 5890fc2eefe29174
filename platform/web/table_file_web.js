// The page side of table_file_web.cpp: the table over HTTP. The file is read in aligned
// blocks, each with one range request when the program first reads inside it, and kept:
// a search bisects the table, so its last probes fall into a block already read, and the
// searches of a run go through the same blocks again. A server that answers a range with
// the whole table (200) has sent it once, and every read is served from it.
mergeInto(LibraryManager.library, {
  $WebTable: {
    files: [],             // by handle: {url, length, whole, blocks}
    kNetworkFailure: 1,    // as in table_file_web.cpp; other failures are HTTP statuses
    kBlockBytes: 65536,

    fetchRange: function(url, first, last) {
      // The blocks are kept here: the browser's cache would only add its own lookups.
      return fetch(url, {headers: {'Range': 'bytes=' + first + '-' + last}, cache: 'no-store'});
    },

    // The length from "bytes 0-255/2100000" (or "bytes */0"); null where none is given.
    lengthOf: function(response) {
      const match = /\/(\d+)\s*$/.exec(response.headers.get('Content-Range') || '');
      return match ? Number(match[1]) : null;
    },

    bytesOf: async function(response) {
      return new Uint8Array(await response.arrayBuffer());
    },

    wholeFile: function(url, whole) {
      return {url: url, length: whole.length, whole: whole, blocks: null};
    },

    // The file, or the failure; a table that the server does not have is an empty one.
    // One byte is asked for, to learn the length: the blocks come as the program reads.
    open: async function(url) {
      const response = await WebTable.fetchRange(url, 0, 0);
      // Not there (404, 410), or there and empty (416: no byte 0 to send).
      if ([404, 410, 416].includes(response.status)) {
        return WebTable.wholeFile(url, new Uint8Array(0));
      }
      if (response.status === 200) return WebTable.wholeFile(url, await WebTable.bytesOf(response));
      if (response.status !== 206) return response.status;
      const length = WebTable.lengthOf(response);
      if (length === null) {  // a range without the length: the whole file is asked for
        const again = await fetch(url);
        if (again.status !== 200) return again.status;
        return WebTable.wholeFile(url, await WebTable.bytesOf(again));
      }
      await response.arrayBuffer();
      return {url: url, length: length, whole: null, blocks: new Map()};
    },

    // Brings in the blocks from first to last with one request; the failure, or null.
    fetchBlocks: async function(file, first, last) {
      const size = WebTable.kBlockBytes;
      const end = Math.min((last + 1) * size, file.length);
      const response = await WebTable.fetchRange(file.url, first * size, end - 1);
      if (response.status === 416) {  // the file got shorter: nothing more to read
        file.length = Math.min(file.length, first * size);
        return null;
      }
      if (response.status === 200) {
        file.whole = await WebTable.bytesOf(response);
        file.length = file.whole.length;
        file.blocks = null;
        return null;
      }
      if (response.status !== 206) return response.status;
      const bytes = await WebTable.bytesOf(response);
      for (let block = first; block <= last; ++block) {
        file.blocks.set(block, bytes.subarray((block - first) * size, (block + 1 - first) * size));
      }
      return null;
    },

    // The bytes from offset on, up to count of them (fewer at the end), or the failure.
    read: async function(file, offset, count) {
      const size = WebTable.kBlockBytes;
      const end = Math.min(offset + count, file.length);
      if (!file.whole && offset < end) {
        const first = Math.floor(offset / size);
        const last = Math.floor((end - 1) / size);
        let missing = first;
        while (missing <= last && file.blocks.has(missing)) ++missing;
        const failure = missing <= last ? await WebTable.fetchBlocks(file, missing, last) : null;
        if (failure !== null) return failure;
      }
      if (file.whole) return file.whole.subarray(offset, offset + count);
      const bytes = new Uint8Array(Math.max(0, Math.min(offset + count, file.length) - offset));
      for (let at = 0; at < bytes.length;) {
        const block = file.blocks.get(Math.floor((offset + at) / size));
        const from = (offset + at) % size;
        const part = block.subarray(from, Math.min(block.length, from + bytes.length - at));
        if (part.length === 0) return bytes.subarray(0, at);  // a block cut short
        bytes.set(part, at);
        at += part.length;
      }
      return bytes;
    },
  },
  web_table_open__deps: ['$WebTable'],
  web_table_open: function(path) {
    const url = Module['tableUrl'] || UTF8ToString(path);
    return Asyncify.handleSleep(function(wake) {
      WebTable.open(url).then(function(file) {
        if (typeof file === 'number') return wake(-file);
        WebTable.files.push(file);
        wake(WebTable.files.length - 1);
      }, function() {
        wake(-WebTable.kNetworkFailure);
      });
    });
  },

  web_table_length__deps: ['$WebTable'],
  web_table_length: function(handle) {
    return WebTable.files[handle].length;
  },

  // Bytes beyond the end of the file are left as they are.
  web_table_read__deps: ['$WebTable'],
  web_table_read: function(handle, offset, bytes, count) {
    return Asyncify.handleSleep(function(wake) {
      WebTable.read(WebTable.files[handle], offset, count).then(function(read) {
        if (typeof read === 'number') return wake(read);
        HEAPU8.set(read, bytes);
        wake(0);
      }, function() {
        wake(WebTable.kNetworkFailure);
      });
    });
  },

  web_table_close__deps: ['$WebTable'],
  web_table_close: function(handle) {
    WebTable.files[handle] = null;
  },
});
