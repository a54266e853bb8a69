// The page side of the browser backend (src/platform/web/web_backend.cpp): the canvas, waits, the
// score folder in IndexedDB. Runs inside the module, before main.
Module.kelvaran = {
  wakeUp: null,
  framePending: false,
  pixels: 0,
  context: null,
  image: null,
  image32: null,
  shown: null,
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
    this.context = canvas && canvas.getContext('2d', {alpha: false});
    if (!this.context) return false;
    this.image = this.context.createImageData(canvas.width, canvas.height);
    this.image32 = new Uint32Array(this.image.data.buffer);
    // What the canvas shows, as the game's pixels; it starts black, as the framebuffer does.
    this.shown = new Uint32Array(canvas.width * canvas.height);
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, canvas.width, canvas.height);
    return true;
  },

  // At most one draw per animation frame, and none while the tab is hidden: the browser runs no
  // animation frames then.
  requestFrame(pixels) {
    this.pixels = pixels;
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => this.draw());
  },

  // Only the rows that changed since the last frame are converted and put: while walking that is
  // a few cells, and the whole canvas would cost far more.
  draw() {
    this.framePending = false;
    const from = this.pixels >> 2, to = this.image32, shown = this.shown, argb = HEAPU32;
    const width = this.image.width, height = this.image.height;
    let first = -1;
    for (let y = 0; y <= height; y++) {
      let changed = false;
      if (y < height) {
        const row = y * width;
        for (let x = 0; x < width; x++) {
          const v = argb[from + row + x];
          if (v !== shown[row + x]) {
            changed = true;
            break;
          }
        }
      }
      if (changed) {
        const row = y * width;
        for (let x = 0; x < width; x++) {
          const v = argb[from + row + x];
          shown[row + x] = v;
          to[row + x] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
        }
        if (first < 0) first = y;
      } else if (first >= 0) {
        this.context.putImageData(this.image, 0, 0, 0, first, width, y - first);
        first = -1;
      }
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

  // IndexedDB takes the folder whole, one store at a time; a save made meanwhile follows it.
  storeFiles() {
    if (this.storing) {
      this.storeAgain = true;
      return;
    }
    this.storing = true;
    FS.syncfs(false, (error) => {
      this.storing = false;
      if (error) console.warn('Kelvaran: the high scores could not be stored:', error);
      if (Module.onStored) Module.onStored(error);
      if (this.storeAgain) {
        this.storeAgain = false;
        this.storeFiles();
      }
    });
  },
};

Module.preRun = [].concat(Module.preRun || [], () => {
  // The scores live under HOME, as on the desktop, in a folder IndexedDB keeps.
  const home = ENV.HOME || '/home/web_user';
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

// The daily server, for sys_http (src/platform/web/web_net.cpp): one request with a minute's
// timeout, no redirects and no cookies; the answer as "status retry\n" and its text.
Module.kelvaranFetch = async (method, url, bearer, type, body) => {
  const headers = { Accept: 'application/json' };
  if (bearer) headers.Authorization = 'Bearer ' + bearer;
  if (type) headers['Content-Type'] = type;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 60000);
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
    return '0 0\nno answer from the server: ' + error.message;
  } finally {
    clearTimeout(timer);
  }
};
