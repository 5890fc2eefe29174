// The page side of table_file_web.cpp: the table over HTTP. Records come with range
// requests as the program asks for them, and each one read is kept: the searches of a
// run go through the same records again. A server that answers a range with the whole
// table (200) has sent it once, and every read is served from it.
mergeInto(LibraryManager.library, {
  $WebTable: {
    files: [],              // by handle: {url, length, whole, chunks}
    kNetworkFailure: 1,     // as in table_file_web.cpp; other failures are HTTP statuses
    kFirstBytes: 256,       // asked for at the open, to learn the length

    fetchRange: function(url, first, last) {
      return fetch(url, {headers: {'Range': 'bytes=' + first + '-' + last}});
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
      return {url: url, length: whole.length, whole: whole, chunks: null};
    },

    // The file, or the failure; a table the server does not have is an empty one.
    open: async function(url) {
      const response = await WebTable.fetchRange(url, 0, WebTable.kFirstBytes - 1);
      // Not there (404, 410), or there and empty (416: no byte 0 to send).
      if ([404, 410, 416].includes(response.status)) {
        return WebTable.wholeFile(url, new Uint8Array(0));
      }
      if (response.status === 200) return WebTable.wholeFile(url, await WebTable.bytesOf(response));
      if (response.status !== 206) return response.status;
      const length = WebTable.lengthOf(response);
      if (length === null) {
        const again = await fetch(url);
        if (again.status !== 200) return again.status;
        return WebTable.wholeFile(url, await WebTable.bytesOf(again));
      }
      const chunks = new Map([[0, await WebTable.bytesOf(response)]]);
      return {url: url, length: length, whole: null, chunks: chunks};
    },

    // The bytes from offset on, up to count of them (fewer at the end), or the failure.
    read: async function(file, offset, count) {
      if (file.whole) return file.whole.subarray(offset, offset + count);
      if (offset >= file.length) return new Uint8Array(0);
      const kept = file.chunks.get(offset);
      if (kept && (kept.length >= count || offset + kept.length >= file.length)) {
        return kept.subarray(0, count);
      }
      const last = Math.min(offset + count, file.length) - 1;
      const response = await WebTable.fetchRange(file.url, offset, last);
      if (response.status === 416) return new Uint8Array(0);  // the file got shorter
      if (response.status === 200) {
        file.whole = await WebTable.bytesOf(response);
        file.length = file.whole.length;
        file.chunks = null;
        return file.whole.subarray(offset, offset + count);
      }
      if (response.status !== 206) return response.status;
      const bytes = await WebTable.bytesOf(response);
      file.chunks.set(offset, bytes);
      return bytes.subarray(0, count);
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
