// The page side of the browser backend (src/platform/web/web_backend.cpp): the canvas, waits, the
// score folder in IndexedDB. Runs inside the module, before main.
Module.kelvaran = {
  wakeUp: null,
  betweenGames: false,
  framePending: false,
  pixels: 0,
  context: null,
  image: null,
  image32: null,
  cells: 0,
  storing: false,
  storeAgain: false,

  // The browser takes a timer's whole milliseconds only: a wait of 9.7 ms would end 0.7 ms early
  // and wake the game twice for one step.
  wait(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.wake(), Math.ceil(ms));
      this.wakeUp = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  },

  wake() {
    const wakeUp = this.wakeUp;
    this.wakeUp = null;
    if (wakeUp) wakeUp();
  },

  openCanvas() {
    const canvas = Module.canvas;
    // Drawn by putImageData only: a canvas kept in memory takes each changed row as a copy, where
    // an accelerated one makes a GPU upload of each (about 1 % of a core less while walking).
    // Desynchronized, a put reaches the screen without a whole frame of the page behind it: drawn
    // outside animation frames, walking costs the browser about a third less.
    this.context = canvas && canvas.getContext('2d', {alpha: false, willReadFrequently: true, desynchronized: true});
    if (!this.context) return false;
    this.image = this.context.createImageData(canvas.width, canvas.height);
    this.image32 = new Uint32Array(this.image.data.buffer);
    // A visit being recorded (?record) can be saved from now on.
    this.recordings.showButtons();
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, canvas.width, canvas.height);
    return true;
  },

  // The draw follows the game's present once the game waits (a microtask), at most once per
  // FRAME_MS, and never while the tab is hidden (it comes when the tab shows again). An animation
  // frame would keep the page's whole rendering pipeline ticking while walking. The framebuffer
  // marks the 8x8 cells that changed until the draw takes them, so a frame after a few changes
  // converts and puts only those.
  FRAME_MS: 16,
  lastDraw: -Infinity,
  requestFrame(pixels, cells) {
    this.pixels = pixels;
    this.cells = cells;
    if (this.framePending) return;
    this.framePending = true;
    this.scheduleDraw();
  },

  scheduleDraw() {
    if (document.hidden) {
      const shown = () => {
        if (document.hidden) return;
        document.removeEventListener('visibilitychange', shown);
        this.scheduleDraw();
      };
      document.addEventListener('visibilitychange', shown);
      return;
    }
    const early = this.lastDraw + this.FRAME_MS - performance.now();
    if (early > 0) setTimeout(() => this.scheduleDraw(), early);
    else queueMicrotask(() => this.draw());
  },

  // Each row of cells from its first changed cell to its last, converted and put as one rectangle.
  draw() {
    this.framePending = false;
    this.lastDraw = performance.now();
    const from = this.pixels >> 2, to = this.image32, argb = HEAPU32, flags = HEAPU8, cells = this.cells;
    const width = this.image.width, columns = width / 8, rows = this.image.height / 8;
    for (let row = 0; row < rows; row++) {
      let first = -1, last = -1;
      for (let column = 0, at = cells + row * columns; column < columns; column++, at++) {
        if (!flags[at]) continue;
        if (first < 0) first = column;
        last = column;
      }
      if (first < 0) continue;
      flags.fill(0, cells + row * columns + first, cells + row * columns + last + 1);
      const left = first * 8, right = (last + 1) * 8;
      for (let y = row * 8; y < row * 8 + 8; y++) {
        for (let x = left, i = y * width + left; x < right; x++, i++) {
          const v = argb[from + i];
          to[i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
        }
      }
      this.context.putImageData(this.image, 0, 0, left, row * 8, right - left, 8);
    }
    if (Module.onFrame) Module.onFrame();
  },

  setIcon(pixels, size) {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = size;
    const context = canvas.getContext('2d');
    const image = context.createImageData(size, size);
    const to = new Uint32Array(image.data.buffer), from = pixels >> 2;
    for (let i = 0; i < size * size; i++) {
      const v = HEAPU32[from + i];
      to[i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
    }
    context.putImageData(image, 0, 0);
    for (const old of document.querySelectorAll('link[rel="icon"]')) old.remove();
    const link = document.createElement('link');
    link.rel = 'icon';
    link.href = canvas.toDataURL();
    document.head.appendChild(link);
  },

  hidePointer() {
    Module.canvas.style.cursor = 'none';
  },

  toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  },

  // IndexedDB takes the folder whole, one store at a time; a save made meanwhile follows it. What
  // another tab stored since is read in first, or the whole folder going back would put this tab's
  // older copies over it. A database closed or deleted under the page (another tab, the browser's
  // data clearing) is opened again once; a store that still fails is said on the page. The other
  // tabs hear of it when one that follows a save (`saved`) is done.
  storeFiles(saved) {
    this.unheard = this.unheard || !!saved;
    if (this.storing) {
      this.storeAgain = true;
      return;
    }
    this.storing = true;
    const telling = this.unheard;
    this.unheard = false;
    // What was saved is in the page's memory now, whether or not IndexedDB takes it.
    Module.kelvaran.recordings.showButtons();
    const done = (error) => {
      this.storing = false;
      if (telling && error) this.unheard = true;
      else if (telling && this.tabs) this.tabs.postMessage('stored');
      if (error) console.warn('Kelvaran: the high scores could not be stored:', error);
      if (Module.onStored) Module.onStored(error);
      if (this.storeAgain) {
        this.storeAgain = false;
        this.storeFiles();
      } else {
        for (const waiter of this.storedWaiters.splice(0)) waiter();
      }
    };
    this.readNewerFiles().catch(() => {}).then(() => {
      this.known = this.localFiles();
      FS.syncfs(false, (error) => {
        if (!error) return done(null);
        this.forgetDatabase();
        FS.syncfs(false, done);
      });
    });
  },

  // The files this tab had when it last loaded or stored its folder: one of them missing now was
  // removed here (a kept run once sent), and is not read in again from the store.
  known: new Set(),
  localFiles() {
    const found = new Set();
    const walk = (dir) => {
      let names = [];
      try {
        names = FS.readdir(dir);
      } catch (missing) {
        return;
      }
      for (const name of names) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        let stat = null;
        try {
          stat = FS.stat(path);
        } catch (gone) {
          continue;
        }
        if (FS.isDir(stat.mode)) walk(path);
        else if (FS.isFile(stat.mode)) found.add(path);
      }
    };
    walk(this.home);
    return found;
  },

  storedWaiters: [],
  home: '',
  unheard: false,  // a save stored that the other tabs have not heard of
  // The page's other tabs, told of each store (null where the browser has no BroadcastChannel).
  tabs: null,

  // Another tab stored its files: they are read in now, so this tab's next look at them finds them.
  listenToTabs() {
    if (typeof BroadcastChannel !== 'function') return;
    this.tabs = new BroadcastChannel('kelvaran-files');
    this.tabs.onmessage = () => this.reloadFiles().then(() => {
      if (Module.onFilesChanged) Module.onFilesChanged();
    });
  },

  forgetDatabase() {
    const db = IDBFS.dbs[this.home];
    delete IDBFS.dbs[this.home];
    try {
      if (db) db.close();
    } catch (ignored) {
      // already closed
    }
  },

  // Before a save: the files another tab stored since are read in, so the save merges their
  // entries instead of writing over them.
  async reloadFiles() {
    if (this.storing) await new Promise((resolve) => this.storedWaiters.push(resolve));
    await this.readNewerFiles();
  },

  // Only newer copies of files come in; nothing is removed. A stored record that is not a file's is
  // left for the next store to replace.
  async readNewerFiles() {
    const records = (retry) => new Promise((resolve) => {
      IDBFS.getDB(this.home, (error, db) => {
        if (error) return resolve(null);
        try {
          const all = {}, store = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME);
          store.openCursor().onsuccess = (event) => {
            const cursor = event.target.result;
            if (!cursor) return resolve(all);
            all[cursor.key] = cursor.value;
            cursor.continue();
          };
        } catch (thrown) {
          if (!retry) return resolve(null);
          this.forgetDatabase();
          records(false).then(resolve);
        }
      });
    });
    const stored = await records(true);
    if (!stored) return;
    // (Emscripten's minifier loses destructuring in a for-of.)
    for (const path of Object.keys(stored)) {
      const entry = stored[path];
      // A file the game wrote is kept as the bytes of whatever view the write was given (an Int8Array).
      if (!entry || !(entry.timestamp instanceof Date) || !ArrayBuffer.isView(entry.contents)) continue;
      if (typeof entry.mode !== 'number' || !FS.isFile(entry.mode) || !path.startsWith(this.home + '/')) continue;
      let local = null;
      try {
        local = FS.stat(path);
      } catch (missing) {
        // a file only the other tab has, unless this tab removed it
        if (this.known.has(path)) continue;
      }
      if (local && (!FS.isFile(local.mode) || local.mtime.getTime() >= entry.timestamp.getTime())) continue;
      try {
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        const contents = entry.contents;
        FS.writeFile(path, new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength));
        FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
        this.known.add(path);
      } catch (failed) {
        console.warn('Kelvaran: a stored file could not be read in:', path, failed);
      }
    }
  },
};

// The recording codec of src/platform/web/web_codec.cpp: zlib's own loops over pako's zlib modules
// (web/zlib_calls.js), 16 KiB of output at a time, so that a chunk inflating past its limit stops there.
Module.kelvaran.codec = {
  streams: new Map(),
  next: 1,
  held: null,
  Z_SYNC_FLUSH: 2,
  BLOCK: 16384,

  keep(stream) {
    const id = this.next++;
    this.streams.set(id, stream);
    return id;
  },

  deflateOpen() {
    const z = new pako.Zstream();
    // Level 9, deflate, raw (window bits -15), memory level 9, default strategy: as the desktop.
    return pako.zlib_deflate.deflateInit2(z, 9, 8, -15, 9, 0) === 0 ? this.keep({z, deflating: true}) : 0;
  },

  inflateOpen() {
    const z = new pako.Zstream();
    return pako.zlib_inflate.inflateInit2(z, -15) === 0 ? this.keep({z, deflating: false}) : 0;
  },

  close(id) {
    const stream = this.streams.get(id);
    if (!stream) return;
    if (stream.deflating) pako.zlib_deflate.deflateEnd(stream.z);
    else pako.zlib_inflate.inflateEnd(stream.z);
    this.streams.delete(id);
  },

  feed(z, data) {
    z.input = data.slice();
    z.next_in = 0;
    z.avail_in = data.length;
  },

  room(z) {
    z.output = new Uint8Array(this.BLOCK);
    z.next_out = 0;
    z.avail_out = this.BLOCK;
  },

  hold(parts) {
    let size = 0;
    for (const part of parts) size += part.length;
    this.held = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      this.held.set(part, at);
      at += part.length;
    }
    return size;
  },

  take(to) {
    HEAPU8.set(this.held, to);
    this.held = null;
  },

  deflateFlush(id, data) {
    const z = this.streams.get(id).z, parts = [];
    this.feed(z, data);
    do {
      this.room(z);
      pako.zlib_deflate.deflate(z, this.Z_SYNC_FLUSH);
      parts.push(z.output.subarray(0, this.BLOCK - z.avail_out));
    } while (z.avail_out === 0);
    return this.hold(parts);
  },

  // The bytes inflated, or -1 for data that is not deflate, input left over, or more than limit.
  inflateChunk(id, data, limit) {
    const z = this.streams.get(id).z, parts = [];
    this.feed(z, data);
    let got = 0;
    for (;;) {
      this.room(z);
      const status = pako.zlib_inflate.inflate(z, this.Z_SYNC_FLUSH), out = this.BLOCK - z.avail_out;
      if (status !== 0 && !(status === -5 && out === 0)) return -1;
      got += out;
      if (got > limit) return -1;
      parts.push(z.output.subarray(0, out));
      if (z.avail_out > 0) return z.avail_in === 0 ? this.hold(parts) : -1;
    }
  },

  crc32(data) {
    return pako.crc32(0, data, data.length, 0) >>> 0;
  },
};

// Recordings leave and enter the page here: the last game (kept beside the scores) and the whole
// visit (?record) as downloads, and a recording to replay (?replay=URL, or one dropped on the page).
// Debian's emscripten minifies this file with a parser that fails on destructuring: none is used.
Module.kelvaran.recordings = {
  MAX_BYTES: 32 << 20,  // the largest recording the game reads
  VISIT: '/tmp/visit.krec',

  lastGamePath() {
    return (ENV.HOME || '/home/web_user') + '/.local/share/Kelvaran/last-game.krec';
  },

  read(path) {
    try {
      return FS.readFile(path);
    } catch (error) {
      return null;
    }
  },

  // Shows each save button once there is something to save.
  showButtons() {
    const shown = {'save-game': this.lastGamePath(), 'save-visit': this.VISIT};
    for (const id in shown) {
      const button = document.getElementById(id);
      if (button) button.hidden = !FS.analyzePath(shown[id]).exists;
    }
    // They take room beside the picture, never over it.
    if (window.kelvaranPage && window.kelvaranPage.layout) window.kelvaranPage.layout();
  },

  download(path, kind) {
    const bytes = this.read(path);
    if (!bytes) return false;
    const now = new Date(), two = (n) => String(n).padStart(2, '0');
    const stamp = now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' + two(now.getHours()) +
                  two(now.getMinutes()) + two(now.getSeconds());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = 'kelvaran-' + kind + '-' + stamp + '.krec';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return true;
  },

  // The recording the page was opened to replay, into /replay before main starts; a failure is a
  // line on the page, and the game then says it cannot read the file.
  fetchReplay(source) {
    // The game is told the bare name, as on the desktop, so that its lines read the same.
    FS.mkdirTree('/replay');
    FS.chdir('/replay');
    const put = (bytes) => FS.writeFile('/replay/' + source.name, bytes);
    if (source.bytes) {
      put(source.bytes);
      return;
    }
    addRunDependency('kelvaran-replay');
    fetch(source.url)
      .then((response) => {
        if (!response.ok) throw new Error(('the server answered ' + response.status + ' ' + response.statusText).trim());
        const length = Number(response.headers.get('Content-Length'));
        if (length > this.MAX_BYTES) throw new Error('it is too large for a recording');
        return response.arrayBuffer();
      })
      .then((buffer) => put(new Uint8Array(buffer)))
      .catch((error) => Module.kelvaran.say('cannot fetch ' + source.url + ': ' + error.message))
      .finally(() => removeRunDependency('kelvaran-replay'));
  },
};

Module.kelvaran.say = (line) => {
  if (Module.onLine) Module.onLine('kelvaran: ' + line);
};

Module.preRun = [].concat(Module.preRun || [], () => {
  // The scores live under HOME, as on the desktop, in a folder IndexedDB keeps.
  const home = ENV.HOME || '/home/web_user';
  Module.kelvaran.home = home;
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);
  Module.kelvaran.listenToTabs();
  addRunDependency('kelvaran-scores');
  const loaded = () => {
    Module.kelvaran.known = Module.kelvaran.localFiles();
    Module.kelvaran.recordings.showButtons();
    removeRunDependency('kelvaran-scores');
  };
  FS.syncfs(true, (error) => {
    if (!error) return loaded();
    // One record the page cannot read (another program's) ends the whole load at once, with the
    // rest still on its way: every file that can be read is read in, one by one, before the game starts.
    console.warn('Kelvaran: a stored record cannot be read; reading the others one by one:', error);
    Module.kelvaran.reloadFiles().then(loaded, loaded);
  });
  if (Module.replaySource) Module.kelvaran.recordings.fetchReplay(Module.replaySource);
  // main resumed from a wait returns into no caller that ends the program: end it here.
  Module.postRun = [].concat(Module.postRun || [], () => {
    if (!Asyncify.currData) return;
    Asyncify.whenDone().then((status) => {
      try {
        exit(status);
      } catch (thrown) {
        if (!(thrown instanceof ExitStatus)) throw thrown;
      }
    });
  });
  // A save made just before the page goes away still lands.
  const flush = () => {
    if (!Module.kelvaran.storing) Module.kelvaran.storeFiles();
  };
  addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });
});

// The score file for the page's export and import (web/scores.js): the same 360 bytes the desktop keeps.
Module.kelvaranScoreFile = {
  path: () => (ENV.HOME || '/home/web_user') + '/.local/share/Kelvaran/Scores.dat',
  read() {
    try {
      return FS.readFile(this.path());
    } catch (missing) {
      return null;
    }
  },
  // Writes the file and stores it; calls back with the store's error, if any.
  write(bytes, callback) {
    const path = this.path();
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
    FS.syncfs(false, callback);
  },
};

// The daily server, for sys_http (src/platform/web/web_net.cpp): one request with a minute's
// timeout, no redirects and no cookies; the answer as "status retry\n" and its text.
Module.kelvaranFetch = async (method, url, bearer, type, body) => {
  const headers = { Accept: 'application/json' };
  if (bearer) headers.Authorization = 'Bearer ' + bearer;
  if (type) headers['Content-Type'] = type;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 60000);
  // Esc, from the keyboard or the page's button, stops the wait and goes no further, as on the desktop.
  let stopped = false;
  const stop = (event) => {
    if (event.code !== 'Escape') return;
    event.stopImmediatePropagation();
    event.preventDefault();
    stopped = true;
    controller.abort();
  };
  addEventListener('keydown', stop, true);
  try {
    const response = await fetch(url, {
      method,
      headers,
      body: method === 'POST' ? body : undefined,
      signal: controller.signal,
      redirect: 'error',
      credentials: 'omit',
    });
    const text = await response.text();
    const retry = parseInt(response.headers.get('Retry-After') || '0', 10) || 0;
    return response.status + ' ' + retry + '\n' + text;
  } catch (error) {
    return '0 0\n' + (stopped ? 'you stopped waiting for the server' : 'no answer from the server: ' + error.message);
  } finally {
    clearTimeout(timer);
    removeEventListener('keydown', stop, true);
  }
};
