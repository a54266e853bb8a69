// The page without a mouse or without sight. F6 takes the keyboard from the game to the page's own
// buttons (Tab goes on among them; Esc or F6 gives it back), and a key pressed on a button is the
// button's, never the game's. What the game's screen says is written to a live region as well, and
// while a name is typed, what the typing changed.
(() => {
  'use strict';
  const canvas = document.getElementById('canvas');
  const spoken = document.getElementById('screen-text');

  const isButton = (element) => element instanceof HTMLButtonElement;
  // Buttons on show: not hidden themselves or inside something hidden.
  const buttons = () => Array.from(document.querySelectorAll('button'))
    .filter((button) => !button.disabled && button.getClientRects().length > 0);

  // Ahead of the game's own listener, which takes every key it knows (Tab among them).
  addEventListener('keydown', (e) => {
    const onButton = isButton(e.target);
    if (e.code === 'F6' || (onButton && e.code === 'Escape')) {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.repeat) return;
      const first = buttons()[0];
      if (onButton || !first) canvas.focus();
      else first.focus();
      return;
    }
    if (onButton) e.stopImmediatePropagation();
  }, true);

  // Said once per new screen; the same text again says nothing.
  let typing = 0;
  Module.onScreenText = (text) => {
    clearTimeout(typing);
    if (spoken.textContent !== text) spoken.textContent = text;
  };
  // A name being typed is said once the typing pauses, the prompt with the name as it stands,
  // rather than a word for each key.
  const TYPING_PAUSE_MS = 600;
  // The phone's text field, where it is shown, is read out by the screen reader itself.
  const field = document.getElementById('name-field');
  Module.onTypedText = (text) => {
    clearTimeout(typing);
    if (text && field.hidden) typing = setTimeout(() => (spoken.textContent = text), TYPING_PAUSE_MS);
  };
})();
