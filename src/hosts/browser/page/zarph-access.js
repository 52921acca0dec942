// The screen for those who do not see the canvas: a text mirror of the 80 × 25 screen that
// screen readers read, a polite announcement of what changed, and the document's title
// following what is open. All of it is read from the text and attributes the program shows
// (the host sends them only when they change, never for a blink).

const Columns = 80, Rows = 25;
// Attribute bits 4-6: the background. The menus and lists highlight their current item with
// a coloured background on the black screen.
const BackgroundBits = 0x70;
// The article viewer's header names the open article on its second row, the text below it.
const TitleRow = 1, FirstArticleRow = 4;
const TitlePattern = /Title:\s*(.*?)(\s{2,}|$)/;
// The device prompt: a letter, a dot and a device's name on each line.
const DevicePrompt = /Select an output device/;
const DeviceLine = /^([a-z])\.\s+(\S.*)$/;

// What a line says, without the frames and shading drawn around it.
function spoken(line) {
  return line.replace(/[\u2500-\u25FF\u2219\u00B7]/g, ' ').replace(/\s+/g, ' ').trim();
}
const saysSomething = (text) => /[\p{L}\p{N}]/u.test(text);

// The texts of the runs of highlighted cells.
function highlights(lines, attributes) {
  const found = [];
  for (let row = 0; row < Rows; ++row) {
    let run = '';
    for (let column = 0; column <= Columns; ++column) {
      const lit = column < Columns && (attributes[row * Columns + column] & BackgroundBits) !== 0;
      if (lit) run += lines[row][column];
      if (!lit && run !== '') {
        if (saysSomething(spoken(run))) found.push(spoken(run));
        run = '';
      }
    }
  }
  return found;
}

export class ScreenMirror {
  // mirror: the element holding the screen's text; announcer: an aria-live region.
  constructor(mirror, announcer, baseTitle) {
    this.mirror = mirror;
    this.announcer = announcer;
    this.baseTitle = baseTitle;
    this.lines = [];
    this.highlighted = [];
    this.article = null;
    this.chosen = null;  // the item highlighted when the menus were last shown
    this.devices = [];   // [{ letter, name }] while the device prompt is shown
    this.onDevices = () => {};
  }

  // The screen as UTF-8 text (25 lines of 80) and its 2000 attributes; text '' in mode 13h.
  show(text, attributes) {
    if (text === '') {
      this.mirror.textContent = 'A picture.';
      this.lines = [];
      this.highlighted = [];
      this.setTitle(this.chosen);
      return;
    }
    const lines = text.split('\n').slice(0, Rows).map((line) => [...line]);
    const joined = lines.map((line) => line.join(''));
    this.mirror.textContent = joined.map(spoken).filter(saysSomething).join('\n');
    const before = this.lines;
    const changed = joined.filter((line, row) => line !== before[row]).map(spoken).filter(saysSomething);
    this.lines = joined;

    const titleMatch = TitlePattern.exec(joined[TitleRow] || '');
    const article = titleMatch ? titleMatch[1] : null;
    const lit = article ? [] : highlights(lines, attributes);
    if (lit.length > 0) this.chosen = lit[lit.length - 1];
    const newlyLit = lit.filter((item) => !this.highlighted.includes(item));
    this.highlighted = lit;

    if (article) {
      const opened = article !== this.article;
      const body = opened ? joined.slice(FirstArticleRow).map(spoken).filter(saysSomething) : changed;
      this.announce((opened ? [spoken(joined[TitleRow]), ...body] : body).join('\n'));
    } else if (newlyLit.length > 0) {
      this.announce(newlyLit.join(', '));
    } else if (changed.length > 0) {
      this.announce(changed.join('\n'));
    }
    this.article = article;
    this.setTitle(article || (lit.length > 0 ? null : this.chosen));

    const choices = DevicePrompt.test(text) ? joined.map((line) => DeviceLine.exec(line.trim())).filter(Boolean) : [];
    const devices = choices.map((m) => ({ letter: m[1], name: m[2].trim() }));
    if (devices.map((d) => d.letter).join() !== this.devices.map((d) => d.letter).join()) {
      this.devices = devices;
      this.onDevices(devices);
    }
  }

  announce(text) {
    if (text !== '') this.announcer.textContent = text;
  }

  setTitle(open) {
    document.title = open ? `${this.baseTitle} \u2014 ${open}` : this.baseTitle;
  }
}
