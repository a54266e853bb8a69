// Touch play. A finger dragged on a board holds the arrow of its direction until it lifts, exactly
// as a held arrow key does; a tap is Enter; the buttons beside the picture give the keys each screen
// lists; name entry types through a real text field, so a phone's own keyboard works. Everything
// arrives as the keyboard events the game already reads, by the same path as a real key.
(() => {
  'use strict';
  const page = window.kelvaranPage;
  const controls = document.getElementById('controls');
  const field = document.getElementById('name-field');
  // A drag this far (CSS pixels) from where its direction was last decided takes a direction.
  const DRAG = 14;
  // A press lasts at least this long, so the play loop, which looks at held keys, sees it.
  const PRESS_MS = 40;
  const KEY_NAMES = {Escape: 'Escape', Enter: 'Enter', Space: ' ', F1: 'F1', Backspace: 'Backspace'};

  function keyOf(code) {
    if (KEY_NAMES[code]) return KEY_NAMES[code];
    if (code.startsWith('Key')) return code.slice(3).toLowerCase();
    return code;
  }

  function send(type, code, key) {
    dispatchEvent(new KeyboardEvent(type, {code, key: key || keyOf(code), bubbles: true, cancelable: true}));
  }

  // Sent keys whose release waits out PRESS_MS, by code. A hidden tab runs timers late, so the
  // release never waits on the timer alone: the next key down (the player's or one sent), the page
  // hiding and the window losing focus let go of them first, so none is still down after them.
  const releases = new Map();

  function release(code) {
    const pending = releases.get(code);
    if (!pending) return;
    releases.delete(code);
    clearTimeout(pending.timer);
    send('keyup', code, pending.key);
  }

  function releaseAll() {
    for (const code of Array.from(releases.keys())) release(code);
  }

  function releaseLater(code, key, ms) {
    release(code);
    releases.set(code, {key, timer: setTimeout(() => release(code), ms)});
  }

  // Capturing on the window comes before the game's own handler, also for the player's keys.
  addEventListener('keydown', (e) => {
    if (e.isTrusted) releaseAll();
  }, true);
  addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', releaseAll);

  page.keys = {
    down(code, key) {
      releaseAll();
      send('keydown', code, key);
    },
    up(code, key) {
      if (releases.has(code)) {
        release(code);
      } else {
        send('keyup', code, key);
      }
    },
    press(code, key) {
      page.keys.down(code, key);
      releaseLater(code, key, PRESS_MS);
    },
    // For a key held from a button: let go of it once it has been down PRESS_MS.
    upAfter(code, heldMs) {
      releaseLater(code, undefined, Math.max(0, PRESS_MS - heldMs));
    },
  };

  function becomeTouch() {
    if (page.touch) return;
    page.touch = true;
    page.layout();
  }
  if (matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) page.touch = true;
  addEventListener('touchstart', becomeTouch, {capture: true, passive: true});

  // One finger at a time plays: the last one put down, which lets go of what the one before held
  // (so an end the browser never reported cannot leave an arrow down).
  let finger = null;

  function direction(dx, dy) {
    if (Math.abs(dx) >= Math.abs(dy)) return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
    return dy < 0 ? 'ArrowUp' : 'ArrowDown';
  }

  function releaseArrow() {
    if (finger && finger.held) page.keys.up(finger.held);
    if (finger) finger.held = null;
  }

  function onDown(e) {
    if (e.pointerType === 'mouse' || controls.contains(e.target)) return;
    becomeTouch();
    releaseArrow();
    finger = {id: e.pointerId, x: e.clientX, y: e.clientY, moved: false, held: null, at: performance.now()};
    e.preventDefault();
  }

  function onMove(e) {
    if (!finger || e.pointerId !== finger.id) return;
    const dx = e.clientX - finger.x, dy = e.clientY - finger.y;
    if (Math.hypot(dx, dy) < DRAG) return;
    finger.moved = true;
    finger.x = e.clientX;
    finger.y = e.clientY;
    const arrow = direction(dx, dy);
    if (arrow === finger.held) return;
    releaseArrow();
    finger.held = arrow;
    page.keys.down(arrow);
  }

  function onUp(e) {
    if (!finger || e.pointerId !== finger.id) return;
    const tap = !finger.moved && e.type === 'pointerup';
    releaseArrow();
    finger = null;
    // A tap is Enter on every screen but the board, where only drags and the buttons count.
    if (tap && page.mode !== 'board' && page.mode !== 'name') page.keys.press('Enter');
  }

  addEventListener('pointerdown', onDown, {passive: false});
  addEventListener('pointermove', onMove);
  // Raw updates come as the finger moves, not at the next animation frame as pointermove does.
  if ('onpointerrawupdate' in window) addEventListener('pointerrawupdate', onMove);
  addEventListener('pointerup', onUp);
  addEventListener('pointercancel', onUp);
  // No double-tap zoom, pinch, long-press menu or text selection while playing.
  addEventListener('touchmove', (e) => {
    if (e.target !== field) e.preventDefault();
  }, {passive: false});
  addEventListener('contextmenu', (e) => e.preventDefault());
  addEventListener('gesturestart', (e) => e.preventDefault());

  // Buttons: held while the finger is on them, like a key.
  for (const button of controls.querySelectorAll('button[data-key]')) {
    const code = button.dataset.key;
    let downAt = 0;
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      button.setPointerCapture(e.pointerId);
      button.classList.add('down');
      downAt = performance.now();
      page.keys.down(code);
    });
    const up = () => {
      if (!button.classList.contains('down')) return;
      button.classList.remove('down');
      page.keys.upAfter(code, performance.now() - downAt);
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('click', (e) => e.preventDefault());
  }

  function showButtons(mode) {
    for (const button of controls.querySelectorAll('button[data-modes]'))
      button.hidden = !button.dataset.modes.split(' ').includes(mode);
  }
  addEventListener('kelvaran-mode', (e) => {
    showButtons(e.detail);
    page.layout();
  });
  showButtons('menu');

  // Name entry: what the field holds is what the game's line holds. Each change is sent as the
  // keys that make it (Backspaces, then the typed characters), so autocorrect and pasting work too.
  let typed = '';
  Module.onTextEntry = (active, shown) => {
    if (!page.touch) return;
    field.hidden = !active;
    if (active) {
      typed = field.value = shown;
      field.focus();
    } else {
      field.blur();
      document.getElementById('canvas').focus();
    }
    page.layout();
  };
  field.addEventListener('input', () => {
    const now = field.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = same; i < typed.length; i++) page.keys.press('Backspace');
    for (const c of now.slice(same)) page.keys.press('', c);
    typed = now;
  });
  // The field's own keys reach the game only as the changes they make, but Enter ends the entry.
  field.addEventListener('keydown', (e) => {
    if (e.isTrusted && e.key !== 'Enter') e.stopPropagation();
  });
})();
