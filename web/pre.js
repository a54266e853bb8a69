// The page side of the browser backend (src/platform/web/web_backend.cpp): the canvas, waits, the
// score folder in IndexedDB. Runs inside the module, before main.
Module.kelvaran = {
  wakeUp: null,
  framePending: false,
  pixels: 0,
  context: null,
  image: null,
  image32: null,
  cells: 0,
  storing: false,
  storeAgain: false,

  wait(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.wake(), ms);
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
    this.context = canvas && canvas.getContext('2d', {alpha: false, willReadFrequently: true});
    if (!this.context) return false;
    this.image = this.context.createImageData(canvas.width, canvas.height);
    this.image32 = new Uint32Array(this.image.data.buffer);
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, canvas.width, canvas.height);
    return true;
  },

  // At most one draw per animation frame, and none while the tab is hidden: the browser runs no
  // animation frames then. The framebuffer marks the 8x8 cells that changed until the draw takes
  // them, so a frame after a few changes converts and puts only those.
  requestFrame(pixels, cells) {
    this.pixels = pixels;
    this.cells = cells;
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => this.draw());
  },

  // Each row of cells from its first changed cell to its last, converted and put as one rectangle.
  draw() {
    this.framePending = false;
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

  // IndexedDB takes the folder whole, one store at a time; a save made meanwhile follows it. A
  // database closed or deleted under the page (another tab, the browser's data clearing) is opened
  // again once; a store that still fails is said on the page.
  storeFiles() {
    if (this.storing) {
      this.storeAgain = true;
      return;
    }
    this.storing = true;
    const done = (error) => {
      this.storing = false;
      if (error) console.warn('Kelvaran: the high scores could not be stored:', error);
      if (Module.onStored) Module.onStored(error);
      if (this.storeAgain) {
        this.storeAgain = false;
        this.storeFiles();
      } else {
        for (const waiter of this.storedWaiters.splice(0)) waiter();
      }
    };
    FS.syncfs(false, (error) => {
      if (!error) return done(null);
      this.forgetDatabase();
      FS.syncfs(false, done);
    });
  },

  storedWaiters: [],
  home: '',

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
  // entries instead of writing over them. Only newer copies of files come in; nothing is removed.
  // A stored record that is not a file's is left for the next store to replace.
  async reloadFiles() {
    if (this.storing) await new Promise((resolve) => this.storedWaiters.push(resolve));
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
      if (!entry || !(entry.timestamp instanceof Date) || !(entry.contents instanceof Uint8Array)) continue;
      if (typeof entry.mode !== 'number' || !FS.isFile(entry.mode) || !path.startsWith(this.home + '/')) continue;
      let local = null;
      try {
        local = FS.stat(path);
      } catch (missing) {
        // a file only the other tab has
      }
      if (local && (!FS.isFile(local.mode) || local.mtime.getTime() >= entry.timestamp.getTime())) continue;
      try {
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        FS.writeFile(path, entry.contents);
        FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
      } catch (failed) {
        console.warn('Kelvaran: a stored file could not be read in:', path, failed);
      }
    }
  },
};

Module.preRun = [].concat(Module.preRun || [], () => {
  // The scores live under HOME, as on the desktop, in a folder IndexedDB keeps.
  const home = ENV.HOME || '/home/web_user';
  Module.kelvaran.home = home;
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);
  addRunDependency('kelvaran-scores');
  FS.syncfs(true, (error) => {
    if (error) console.warn('Kelvaran: no stored high scores can be read:', error);
    removeRunDependency('kelvaran-scores');
  });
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
