// A game controller through the Gamepad API, mapped as on the desktop: the D-pad or the left stick
// holds the arrows, A is Enter, B or Back is Esc, and Start is Enter on a menu and P (held) on a
// board. Pads are read once per animation frame while one is connected; only changes become keys.
// Listening for a pad costs the browser a polling thread even with none, so the page listens only
// where a pad's first press can come, a menu or the pause, and only for LISTEN_MS after the player
// was last seen at the page (a key, a touch, the mouse, the window taking focus): a title left
// waiting costs no more than the desktop's. With no pad connected, nothing is polled.
(() => {
  'use strict';
  const page = window.kelvaranPage;
  // The stick reads as held past the first mark and let go only back inside the second, so a thumb
  // resting near the edge does not flicker (the desktop's 16000 and 10000 of 32767).
  const STICK_PRESS = 0.49, STICK_RELEASE = 0.31;
  // The standard mapping's buttons: 0 A, 1 B, 8 Back, 9 Start, 12-15 the D-pad.
  const A = 0, B = 1, BACK = 8, START = 9, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15;
  let held = {};
  let startCode = null;
  let polling = false;
  const LISTEN_MS = 30000;
  let listening = false, quiet = 0, seen = -Infinity;

  function stick(value, code, sign) {
    const toward = value * sign;
    return held[code] ? toward > STICK_RELEASE : toward > STICK_PRESS;
  }

  function wanted(pad, want) {
    const pressed = (i) => pad.buttons[i] && pad.buttons[i].pressed;
    const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
    if (pressed(LEFT) || stick(x, 'ArrowLeft', -1)) want.ArrowLeft = true;
    if (pressed(RIGHT) || stick(x, 'ArrowRight', 1)) want.ArrowRight = true;
    if (pressed(UP) || stick(y, 'ArrowUp', -1)) want.ArrowUp = true;
    if (pressed(DOWN) || stick(y, 'ArrowDown', 1)) want.ArrowDown = true;
    if (pressed(A)) want.Enter = true;
    if (pressed(B) || pressed(BACK)) want.Escape = true;
    if (pressed(START)) want.start = true;
  }

  function poll() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter(Boolean) : [];
    const want = {};
    for (const pad of pads) wanted(pad, want);
    // Start decides what it is when it goes down and stays that until it comes up.
    if (want.start && !startCode) startCode = page.mode === 'board' ? 'KeyP' : 'Enter';
    if (!want.start) startCode = null;
    delete want.start;
    if (startCode) want[startCode] = true;
    for (const code of Object.keys(held))
      if (!want[code]) page.keys.up(code);
    for (const code of Object.keys(want))
      if (!held[code]) page.keys.down(code);
    held = want;
    if (pads.length) {
      requestAnimationFrame(poll);
    } else {
      polling = false;
    }
  }

  // A hidden page reads no pads (no animation frames) and the game lets go of every key when the
  // page hides or loses focus: so does the pad, and what is still pressed goes down again after.
  function letGo() {
    for (const code of Object.keys(held)) page.keys.up(code);
    held = {};
  }
  addEventListener('blur', letGo);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') letGo();
  });

  function connected() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(poll);
  }

  function listen(on) {
    if (on === listening) return;
    listening = on;
    if (on) addEventListener('gamepadconnected', connected);
    else removeEventListener('gamepadconnected', connected);
  }

  const asking = () => page.mode === 'menu' || page.mode === 'paused' || page.mode === 'name';

  // Listens while a menu or the pause shows on a visible page within LISTEN_MS of the player.
  function listenIfPlayerNear() {
    clearTimeout(quiet);
    const left = seen + LISTEN_MS - performance.now();
    const on = asking() && document.visibilityState === 'visible' && left > 0;
    listen(on);
    if (on) quiet = setTimeout(listenIfPlayerNear, left);
  }

  function playerSeen() {
    seen = performance.now();
    listenIfPlayerNear();
  }

  addEventListener('kelvaran-mode', listenIfPlayerNear);
  document.addEventListener('visibilitychange', () => (document.visibilityState === 'visible' ? playerSeen()
                                                                                              : listenIfPlayerNear()));
  addEventListener('focus', playerSeen);
  // A mouse moving over the page is seen at most once a second: the listening goes on LISTEN_MS anyway.
  let lastMove = -Infinity;
  addEventListener('pointermove', (e) => {
    if (e.timeStamp - lastMove < 1000) return;
    lastMove = e.timeStamp;
    playerSeen();
  }, {capture: true, passive: true});
  for (const type of ['keydown', 'pointerdown', 'wheel']) addEventListener(type, playerSeen, {capture: true, passive: true});
})();
