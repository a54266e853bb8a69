// While a level runs: the screen stays awake and leaving the page asks first (a hidden page, from
// another tab, the home button or a call, pauses the level in the game's own backend). F12 saves
// the picture as a PNG download.
// After a daily game the result's line is offered by the share sheet, or copied where there is none.
(() => {
  'use strict';
  const page = window.kelvaranPage;
  let wakeLock = null;

  function keepAwake(on) {
    if (on && !wakeLock && navigator.wakeLock && document.visibilityState === 'visible') {
      wakeLock = navigator.wakeLock.request('screen').then((lock) => {
        lock.addEventListener('release', () => (wakeLock = null));
        return lock;
      }, () => (wakeLock = null));
    } else if (!on && wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      lock.then((held) => held && held.release()).catch(() => {});
    }
  }

  const inLevel = () => page.mode === 'board' || page.mode === 'paused';

  addEventListener('kelvaran-mode', (e) => keepAwake(e.detail === 'board'));

  // The game itself pauses a level when the page hides (web_backend.cpp), as P does. The browser
  // drops the lock when the page hides; a level still running takes it again.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') keepAwake(page.mode === 'board');
  });

  addEventListener('beforeunload', (e) => {
    if (!inLevel()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  const share = document.getElementById('share');
  let shareLine = '';
  function copyLine() {
    if (!navigator.clipboard) return;
    navigator.clipboard.writeText(shareLine).then(() => (share.textContent = 'Copied: paste it anywhere'), () => {});
  }
  Module.onShareText = (line) => {
    shareLine = line;
    share.textContent = 'Share the result';
    share.hidden = false;
    // The key that ended the game may still count as the player's gesture: copy at once, as the desktop does.
    copyLine();
  };
  share.addEventListener('click', () => {
    if (navigator.share) navigator.share({text: shareLine}).catch((e) => e.name === 'AbortError' || copyLine());
    else copyLine();
    document.getElementById('canvas').focus();
  });

  Module.onScreenshot = () => {
    const two = (n) => String(n).padStart(2, '0'), now = new Date();
    const stamp = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
                  `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
    document.getElementById('canvas').toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `kelvaran-${stamp}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  };
})();
