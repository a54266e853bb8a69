// Where the 800x600 picture and the touch buttons go. The canvas's backing store stays 800x600;
// the page scales it without blur. The picture takes the largest size that fits, in whole device
// pixels (any factor, or whole multiples only with ?integer-scale), centred on black. With touch,
// the buttons sit beside the picture in landscape and below it in portrait, never over it; so do
// the scores' Export and Import buttons and the save buttons, with touch or without.
(() => {
  'use strict';
  const page = window.kelvaranPage;
  const canvas = document.getElementById('canvas');
  const controls = document.getElementById('controls');
  const integer = new URLSearchParams(location.search).has('integer-scale');
  // The room the buttons need: a column beside the picture, or rows below it.
  const COLUMN = 150, ROWS = 190;

  // The largest scale of the picture in the box, as device pixels over CSS pixels.
  function fit(width, height) {
    const ratio = window.devicePixelRatio || 1;
    let scale = Math.min(width * ratio / 800, height * ratio / 600);
    if (integer && scale >= 1) scale = Math.floor(scale);
    // Whole device pixels, so every row and column of the picture lands the same way.
    return Math.floor(800 * scale) / 800 / ratio;
  }

  function place(element, left, top, width, height) {
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    element.style.width = width + 'px';
    element.style.height = height + 'px';
  }

  // The scores' Export and Import buttons, never over the picture: side by side in TOOLS_ROW_WIDTH,
  // or one above the other where a margin or column is narrower.
  const tools = document.getElementById('scores-tools');
  const TOOLS_HEIGHT = 32, TOOLS_ROW_WIDTH = 214, TOOLS_STACKED_HEIGHT = 60, TOOLS_STACKED_WIDTH = 120;
  // The save buttons' corner, at the foot: the room they take while one is on show, or none.
  const saves = document.getElementById('saves');
  function savesRoom() {
    const box = saves.getBoundingClientRect(), margin = 8;
    return box.width > 0 ? {width: box.width + margin, height: box.height + margin} : {width: 0, height: 0};
  }

  page.layout = () => {
    const width = document.documentElement.clientWidth || innerWidth;
    const height = document.documentElement.clientHeight || innerHeight;
    const buttons = page.touch && page.mode !== 'ended';
    controls.hidden = !buttons;
    let scale, left, top;
    if (!buttons) {
      // The buttons' corner is in the margin when there is one; a window of the picture's own
      // shape gives up a strip at the top for them.
      scale = fit(width, height);
      const side = (width - 800 * scale) / 2, above = (height - 600 * scale) / 2;
      const stacked = side < TOOLS_ROW_WIDTH && side >= TOOLS_STACKED_WIDTH;
      const strip = side >= TOOLS_STACKED_WIDTH || above >= TOOLS_HEIGHT ? 0 : TOOLS_HEIGHT;
      const room = savesRoom();
      const foot = room.height === 0 || side >= room.width || above >= room.height ? 0 : room.height;
      if (strip || foot) scale = fit(width, Math.max(height - strip - foot, 1));
      left = (width - 800 * scale) / 2;
      top = strip + (height - strip - foot - 600 * scale) / 2;
      const toolsWidth = stacked ? TOOLS_STACKED_WIDTH : TOOLS_ROW_WIDTH;
      place(tools, width - toolsWidth, 0, toolsWidth, stacked ? TOOLS_STACKED_HEIGHT : TOOLS_HEIGHT);
    } else if (width >= height) {
      // Landscape: the picture fills the height; the buttons take a column on its right, the
      // scores' buttons at its top.
      scale = fit(Math.max(width - COLUMN, 1), height);
      left = (width - COLUMN - 800 * scale) / 2;
      top = (height - 600 * scale) / 2;
      const right = left + 800 * scale, column = width - right;
      const strip = column >= TOOLS_ROW_WIDTH ? TOOLS_HEIGHT : TOOLS_STACKED_HEIGHT;
      place(tools, right, 0, column, strip);
      place(controls, right, strip, column, height - strip);
      controls.style.flexDirection = 'column';
    } else {
      // Portrait: the picture on top at full width, the scores' buttons under it, then the rest.
      scale = fit(width, Math.max(height - ROWS - TOOLS_HEIGHT, 1));
      left = (width - 800 * scale) / 2;
      top = 0;
      const bottom = 600 * scale;
      place(tools, 0, bottom, width, TOOLS_HEIGHT);
      place(controls, 0, bottom + TOOLS_HEIGHT, width, height - bottom - TOOLS_HEIGHT);
      controls.style.flexDirection = 'row';
    }
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = 800 * scale + 'px';
    canvas.style.height = 600 * scale + 'px';
    canvas.style.left = Math.round(left * ratio) / ratio + 'px';
    canvas.style.top = Math.round(top * ratio) / ratio + 'px';
  };

  addEventListener('resize', page.layout);
  addEventListener('orientationchange', page.layout);
  if (window.visualViewport) visualViewport.addEventListener('resize', page.layout);
  page.layout();
})();
