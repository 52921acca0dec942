// The reader's keys: the browser's key events as the program's keyboard table takes them
// (a USB usage, the letter, the modifiers and the text typed), queued until the program
// reads them.

// KeyboardEvent.code to the USB HID usage of the key (keyboard page), as the program's
// keyboard table is keyed.
export const UsbUsage = (() => {
  const usage = {};
  'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').forEach((c, i) => { usage['Key' + c] = 0x04 + i; });
  '1234567890'.split('').forEach((c, i) => { usage['Digit' + c] = 0x1E + i; });
  Object.assign(usage, {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2A, Tab: 0x2B, Space: 0x2C, Minus: 0x2D, Equal: 0x2E,
    BracketLeft: 0x2F, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34, Backquote: 0x35,
    Comma: 0x36, Period: 0x37, Slash: 0x38, CapsLock: 0x39, Insert: 0x49, Home: 0x4A, PageUp: 0x4B,
    Delete: 0x4C, End: 0x4D, PageDown: 0x4E, ArrowRight: 0x4F, ArrowLeft: 0x50, ArrowDown: 0x51,
    ArrowUp: 0x52, NumpadDivide: 0x54, NumpadMultiply: 0x55, NumpadSubtract: 0x56, NumpadAdd: 0x57,
    NumpadEnter: 0x58, Numpad1: 0x59, Numpad2: 0x5A, Numpad3: 0x5B, Numpad4: 0x5C, Numpad5: 0x5D,
    Numpad6: 0x5E, Numpad7: 0x5F, Numpad8: 0x60, Numpad9: 0x61, Numpad0: 0x62, NumpadDecimal: 0x63,
    IntlBackslash: 0x64,
  });
  for (let f = 1; f <= 12; ++f) usage['F' + f] = 0x3A + f - 1;
  return usage;
})();
// The keyboard's modifier flags, as the program's keyboard table takes them.
export const Modifier = { Shift: 1, Ctrl: 2, LeftAlt: 4, RightAlt: 8, NumLock: 16 };


// The keys the browser keeps: the program reads none of them (no function key, no Tab), and
// they reload, zoom, leave an embedding frame or reach the address bar. Ctrl+W, which the
// settings fields read as "delete a word", closes the tab in most browsers before the page
// sees it: Ctrl+Backspace gives the program the same key.
export function browserKeeps(event) {
  if (/^F\d+$/.test(event.key) || event.key === 'Tab') return true;
  if (!event.ctrlKey && !event.metaKey) return false;
  return ['KeyR', 'KeyL', 'Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0'].includes(event.code) ||
    ['+', '-', '=', '0'].includes(event.key);
}

// A key as the key script names it (<Enter>, <PgUp>, j …) as a key press of the page.
const NamedUsage = {
  '<Enter>': 'Enter', '<Esc>': 'Escape', '<Backspace>': 'Backspace', '<Space>': 'Space', '<Up>': 'ArrowUp',
  '<Down>': 'ArrowDown', '<Left>': 'ArrowLeft', '<Right>': 'ArrowRight', '<Home>': 'Home', '<End>': 'End',
  '<PgUp>': 'PageUp', '<PgDn>': 'PageDown', '<Del>': 'Delete', '<Ins>': 'Insert',
};
export function scriptKey(name) {
  if (NamedUsage[name]) {
    return { usage: UsbUsage[NamedUsage[name]], letter: 0, modifiers: 0, text: name === '<Space>' ? ' ' : '' };
  }
  if (/^[a-z]$/.test(name)) {
    return { usage: UsbUsage['Key' + name.toUpperCase()], letter: name.charCodeAt(0), modifiers: 0, text: name };
  }
  return null;
}
// A character the system's keyboard typed: its text alone, as the program's keyboard table
// takes a character of no known key.
const typedKey = (c) => ({ usage: 0, letter: 0, modifiers: 0, text: c });
// Ctrl+W, the settings fields' "delete a word".
const CtrlW = { usage: UsbUsage.KeyW, letter: 'w'.charCodeAt(0), modifiers: Modifier.Ctrl, text: '' };

export class KeyboardInput {
  // onGesture: called on every key press, the user's gesture that lets sound start; onKey:
  // called when a key joins the queue.
  constructor(target, { onGesture, onKey }) {
    this.queue = [];
    this.onKey = onKey;
    this.onGesture = onGesture;
    this.heldAlt = { left: false, right: false };
    target.addEventListener('keyup', (event) => {
      if (event.code === 'AltLeft') this.heldAlt.left = false;
      if (event.code === 'AltRight') this.heldAlt.right = false;
    });
    target.addEventListener('keydown', (event) => {
      onGesture();
      this.keyDown(event);
    });
  }

  // The next key the program has not read, or undefined.
  take() { return this.queue.shift(); }
  get pending() { return this.queue.length > 0; }

  push(key) {
    this.queue.push(key);
    this.onKey();
  }

  keyDown(event) {
    const heldAlt = this.heldAlt;
    if (event.code === 'AltLeft') heldAlt.left = true;
    if (event.code === 'AltRight') heldAlt.right = true;
    if (event.target && event.target.closest && event.target.closest('button, a')) {
      if (event.key === 'Enter' || event.key === ' ') return;  // the button's or link's own activation
    }
    if (event.altKey && event.code === 'Enter') {
      event.preventDefault();
      // The whole page, so that its 4:3 letterbox holds on the screen too.
      if (document.fullscreenElement) document.exitFullscreen(); else document.documentElement.requestFullscreen?.();
      return;
    }
    if (event.metaKey || event.isComposing || event.key === 'Dead' || browserKeeps(event)) return;
    if (event.ctrlKey && event.code === 'Backspace') {
      event.preventDefault();
      this.push(CtrlW);
      return;
    }
    const usage = UsbUsage[event.code] || 0;
    const letter = /^[a-zA-Z]$/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
    // AltGr (which some systems report as Ctrl and Alt) types the layout's third characters.
    const altGraph = event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph, leftAlt = event.altKey && !altGraph && (heldAlt.left || !heldAlt.right);
    const typed = [...event.key].length === 1 && !ctrl ? event.key : '';
    if (usage === 0 && typed === '') return;
    event.preventDefault();
    const modifiers = (event.shiftKey ? Modifier.Shift : 0) | (ctrl ? Modifier.Ctrl : 0) |
      (leftAlt ? Modifier.LeftAlt : 0) | (heldAlt.right || altGraph ? Modifier.RightAlt : 0) |
      (event.getModifierState('NumLock') ? Modifier.NumLock : 0);
    this.push({ usage, letter, modifiers, text: typed });
  }
}

// The on-screen keys for a touch screen: each a <button> whose data-key names its key as the
// key script does; the device prompt's letters as the screen offers them; a field that
// brings up the system's keyboard for the settings' fields; and a swipe over the screen in
// an article, which moves its text a line a step.
export class TouchKeys {
  constructor({ panel, letters, typing, screen, input, isArticle }) {
    this.input = input;
    this.letters = letters;
    this.press = (key) => { input.onGesture(); input.push(key); };
    panel.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-key]');
      if (!button) return;
      const key = scriptKey(button.dataset.key);
      if (key) this.press(key);
    });
    // Typing: what the system's keyboard puts into the field goes to the program as typed
    // text (it never stays there); its Backspace as the Backspace key.
    typing.addEventListener('beforeinput', (event) => {
      event.preventDefault();
      if (event.inputType === 'deleteContentBackward') this.press(scriptKey('<Backspace>'));
      else if (event.inputType === 'deleteWordBackward') this.press(CtrlW);
      else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
        this.press(scriptKey('<Enter>'));
      } else if (typeof event.data === 'string') {
        for (const c of event.data) this.press(typedKey(c));
      }
    });
    this.swipeScreen(screen, isArticle);
  }

  // The device prompt's choices, as buttons of their own.
  showDevices(devices) {
    this.letters.replaceChildren(...devices.map(({ letter, name }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = letter;
      button.setAttribute('aria-label', letter);
      button.title = name;
      button.innerHTML = '<b></b> <span></span>';
      button.querySelector('b').textContent = letter;
      button.querySelector('span').textContent = name;
      return button;
    }));
    this.letters.hidden = devices.length === 0;
    const hint = document.getElementById('zarph-letters-hint');
    if (hint) hint.hidden = devices.length === 0;
  }

  swipeScreen(screen, isArticle) {
    let lastY = null, step = 0;
    screen.addEventListener('touchstart', (event) => {
      lastY = event.touches.length === 1 ? event.touches[0].clientY : null;
      step = screen.getBoundingClientRect().height / 25;  // a text row
    }, { passive: true });
    screen.addEventListener('touchmove', (event) => {
      if (lastY === null || event.touches.length !== 1 || !isArticle()) return;
      event.preventDefault();
      const y = event.touches[0].clientY;
      // A finger moving up pulls the text up: the lines below come into view.
      while (Math.abs(y - lastY) >= step && step > 0) {
        const down = y < lastY;
        this.press(scriptKey(down ? '<Down>' : '<Up>'));
        lastY += down ? -step : step;
      }
    }, { passive: false });
    screen.addEventListener('touchend', () => { lastY = null; });
  }
}
