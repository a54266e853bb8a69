// Where the 800x600 picture and the touch buttons go. The canvas's backing store stays 800x600;
// the page scales it without blur. The picture takes the largest size that fits, in whole device
// pixels (any factor, or whole multiples only with ?integer-scale), centred on black. With touch,
// the buttons sit beside the picture in landscape and below it in portrait, never over it.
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

  page.layout = () => {
    const width = document.documentElement.clientWidth || innerWidth;
    const height = document.documentElement.clientHeight || innerHeight;
    const buttons = page.touch && page.mode !== 'ended';
    controls.hidden = !buttons;
    let scale, left, top;
    if (!buttons) {
      scale = fit(width, height);
      left = (width - 800 * scale) / 2;
      top = (height - 600 * scale) / 2;
    } else if (width >= height) {
      // Landscape: the picture fills the height; the buttons take a column on its right.
      scale = fit(Math.max(width - COLUMN, 1), height);
      left = (width - COLUMN - 800 * scale) / 2;
      top = (height - 600 * scale) / 2;
      const right = left + 800 * scale;
      place(controls, right, 0, width - right, height);
      controls.style.flexDirection = 'column';
    } else {
      // Portrait: the picture on top at full width, the buttons below.
      scale = fit(width, Math.max(height - ROWS, 1));
      left = (width - 800 * scale) / 2;
      top = 0;
      const bottom = 600 * scale;
      place(controls, 0, bottom, width, height - bottom);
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
