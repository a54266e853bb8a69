// The scores in the browser: asked to be kept, exported as the desktop's 360-byte Scores.dat and
// imported from one (a file that is not a valid table is refused and nothing changes), and a save
// that IndexedDB refused is said on the page.
(() => {
  'use strict';
  const page = window.kelvaranPage;
  const tools = document.getElementById('scores-tools');
  const picker = document.getElementById('import-file');
  const RECORD = 36, RANKS = 10, SIZE = RECORD * RANKS;

  if (navigator.storage && navigator.storage.persist)
    navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).catch(() => {});

  Module.onStored = (error) => {
    if (error) page.say('The high scores could not be saved in this browser: ' + (error.message || error));
    else if (page.saveFailed) page.say('');
    page.saveFailed = !!error;
  };

  // Ten records of name (20 bytes), date (10), level (u16) and score (u32), best first. Names and
  // dates hold text padded with spaces or NULs, never other control characters.
  function tableProblem(bytes) {
    if (bytes.length !== SIZE) return `it is ${bytes.length} bytes, not ${SIZE}`;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let last = Infinity;
    for (let rank = 0; rank < RANKS; rank++) {
      const at = rank * RECORD;
      for (let i = at; i < at + 30; i++)
        if (bytes[i] !== 0 && (bytes[i] < 32 || bytes[i] === 127)) return `entry ${rank + 1} holds a control character`;
      const score = view.getUint32(at + 32, true);
      if (score > last) return `entry ${rank + 1} scores more than the one above it`;
      last = score;
    }
    return null;
  }

  function exportScores() {
    const bytes = Module.kelvaranScoreFile.read();
    if (!bytes) {
      page.say('No high scores have been saved in this browser yet.');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = 'Scores.dat';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // The game reads the table when it starts: after an import the page starts again.
  function importScores(file) {
    if (file.size > SIZE * 4) {
      page.say(`${file.name} is not a high-score table: it is ${file.size} bytes, not ${SIZE}.`);
      return;
    }
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer), problem = tableProblem(bytes);
      if (problem) {
        page.say(`${file.name} is not a high-score table (${problem}); the scores are unchanged.`);
        return;
      }
      if (page.mode !== 'menu') {
        page.say('Scores can be imported between games, not during one.');
        return;
      }
      Module.kelvaranScoreFile.write(bytes, (error) => {
        if (error) page.say('The imported scores could not be saved in this browser.');
        else location.reload();
      });
    }, () => page.say(`${file.name} could not be read.`));
  }

  // Another tab stored its files (a game's save, an import): between games, with nothing of this
  // visit to lose, the page starts again on them; otherwise this tab's next save merges them.
  let behind = false;
  function catchUp() {
    if (behind && page.mode === 'menu' && Module.kelvaran.betweenGames) location.reload();
  }
  Module.onFilesChanged = () => {
    behind = true;
    catchUp();
  };
  addEventListener('kelvaran-mode', catchUp);

  page.importScores = importScores;
  document.getElementById('export-scores').addEventListener('click', exportScores);
  document.getElementById('import-scores').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files[0]) importScores(picker.files[0]);
    picker.value = '';
  });
  addEventListener('kelvaran-mode', (e) => (tools.hidden = e.detail !== 'menu'));
})();
