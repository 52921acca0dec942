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

export class KeyboardInput {
  // onGesture: called on every key press, the user's gesture that lets sound start; onKey:
  // called when a key joins the queue.
  constructor(target, { onGesture, onKey }) {
    this.queue = [];
    this.onKey = onKey;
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
    if (event.altKey && event.code === 'Enter') {
      event.preventDefault();
      // The whole page, so that its 4:3 letterbox holds on the screen too.
      if (document.fullscreenElement) document.exitFullscreen(); else document.documentElement.requestFullscreen?.();
      return;
    }
    if (event.metaKey || event.isComposing || event.key === 'Dead') return;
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
