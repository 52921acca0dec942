// The page's side of the browser host: loads the issue and the program, gives the program a
// small file system, a clock, a canvas and the keyboard, and pauses and resumes it in its
// waits (the WebAssembly is made pausable by binaryen's asyncify).
import { ZarphAudio } from './zarph-audio.js';

// asyncify's states, as asyncify_get_state reports them.
const Normal = 0, Unwinding = 1, Rewinding = 2;
// Room for the program's stack while it is paused: the few frames between zarph_run and a wait.
const PauseAreaBytes = 1 << 16;

// WASI's numbers for what the program's C library asks of the file system.
const Errno = { Success: 0, BadF: 8, Exist: 20, Inval: 28, IsDir: 31, NoEnt: 44, NotDir: 54, NotSup: 58, Acces: 2 };
const FileType = { CharacterDevice: 2, Directory: 3, RegularFile: 4 };
const OpenFlags = { Create: 1, Directory: 2, Exclusive: 4, Truncate: 8 };
const Whence = { Set: 0, Current: 1, End: 2 };
const DirentBytes = 24;
const FilestatBytes = 64;

// KeyboardEvent.code to the USB HID usage of the key (keyboard page), as the program's
// keyboard table is keyed.
const UsbUsage = (() => {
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
const Modifier = { Shift: 1, Ctrl: 2, LeftAlt: 4, RightAlt: 8, NumLock: 16 };
const PageKeyTextBytes = 16;

// The address's options: #keys=SCRIPT&gap=MS&max-time=MS&dump&trace&scale=1&open=M.I
function readOptions(hash) {
  const options = { keys: null, gap: 1000, maxTime: -1, dump: false, trace: false, scale1: false, open: null };
  for (const part of hash.replace(/^#/, '').split('&')) {
    if (part === '') continue;
    const at = part.indexOf('=');
    const name = at < 0 ? part : part.slice(0, at);
    let value = at < 0 ? '' : part.slice(at + 1);
    try { value = decodeURIComponent(value); } catch { /* kept as written */ }
    if (name === 'keys') options.keys = value;
    else if (name === 'gap' && /^\d+$/.test(value)) options.gap = Number(value);
    else if (name === 'max-time' && /^\d+$/.test(value)) options.maxTime = Number(value);
    else if (name === 'dump') options.dump = true;
    else if (name === 'trace') options.trace = true;
    else if (name === 'scale') options.scale1 = value === '1';
    else if (name === 'open') {
      const m = /^(\d{1,2})\.(\d{1,3})$/.exec(value);
      if (m) options.open = [Number(m[1]), Number(m[2])];
    }
  }
  return options;
}

// The program's files: the issue's, read-only, in /issue; what it writes (its trace) in /out.
class PageFiles {
  constructor(issueFiles) {
    this.folders = [{ name: '/issue', files: issueFiles, writable: false },
                    { name: '/out', files: new Map(), writable: true }];
    this.open = new Map();  // fd -> { folder, name, data, at } or { folder, directory: true }
    this.nextFd = 3 + this.folders.length;
    this.console = { 1: '', 2: '' };
  }
  folder(fd) { return fd >= 3 && fd < 3 + this.folders.length ? this.folders[fd - 3] : null; }
  written(name) { const data = this.folders[1].files.get(name); return data ? new TextDecoder().decode(data.bytes.subarray(0, data.length)) : null; }
}

export async function startPage({ canvas, status, base = './' }) {
  const options = readOptions(location.hash);
  document.documentElement.classList.toggle('zarph-scale-1', options.scale1);

  const manifest = await (await fetch(base + 'issue.json')).json();
  const issueFiles = new Map();
  await Promise.all((manifest.files || []).map(async (name) => {
    if (typeof name !== 'string' || name.includes('/')) return;
    const response = await fetch(base + 'issue/' + encodeURIComponent(name));
    if (response.ok) issueFiles.set(name, { bytes: new Uint8Array(await response.arrayBuffer()) });
  }));
  const music = manifest.music || null;
  const audio = new ZarphAudio(base, music);
  audio.prefetch();

  const files = new PageFiles(issueFiles);
  const keys = [];
  let exports = null, memory = null, pauseArea = 0;
  let wake = null;  // resumes a paused wait at once
  let ended = null;
  let pendingExit = null;
  const context = canvas.getContext('2d');
  let image = null;
  let shownFirstFrame = false;

  const bytes = () => new Uint8Array(memory.buffer);
  const view = () => new DataView(memory.buffer);
  const text = (ptr, length) => new TextDecoder().decode(bytes().subarray(ptr, ptr + length));

  // Unwinds the program's stack to zarph_run's caller; true when it is being rewound instead
  // (the pause is over and the import returns).
  function pause() {
    if (exports.asyncify_get_state() === Rewinding) {
      exports.asyncify_stop_rewind();
      return false;
    }
    const v = view();
    v.setUint32(pauseArea, pauseArea + 8, true);
    v.setUint32(pauseArea + 4, pauseArea + PauseAreaBytes, true);
    exports.asyncify_start_unwind(pauseArea);
    return true;
  }

  let next = null;  // what to do once the stack is unwound
  const host = {
    now_ms: () => performance.now(),
    sleep_until: (ms) => {
      if (exports.asyncify_get_state() !== Rewinding && keys.length > 0) return;
      if (pause()) next = { sleepUntil: ms };
    },
    yield_now: () => { if (pause()) next = { yieldTurn: true }; },
    end_run: (code) => { if (pause()) next = { end: code }; },
    take_key: (ptr) => {
      const key = keys.shift();
      if (!key) return 0;
      const v = view();
      v.setInt32(ptr, key.usage, true);
      v.setInt32(ptr + 4, key.letter, true);
      v.setUint32(ptr + 8, key.modifiers, true);
      const encoded = new TextEncoder().encode(key.text).subarray(0, PageKeyTextBytes);
      v.setUint32(ptr + 12, encoded.length, true);
      bytes().set(encoded, ptr + 16);
      return 1;
    },
    present: (ptr, width, height, firstLine, lines) => {
      if (canvas.width !== width || canvas.height !== height || !image) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
        firstLine = 0;
        lines = height;
      }
      const from = new Uint32Array(memory.buffer, ptr, width * height);
      const to = new Uint32Array(image.data.buffer);
      for (let i = firstLine * width, end = (firstLine + lines) * width; i < end; ++i) {
        const p = from[i];  // 0xAARRGGBB; ImageData's bytes are R, G, B, A
        to[i] = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >>> 16) & 0xFF);
      }
      context.putImageData(image, 0, 0, 0, firstLine, width, lines);
      // For measuring the start: the time from the page's navigation to its first frame.
      if (!shownFirstFrame) performance.mark('zarph-first-frame');
      shownFirstFrame = true;
    },
    speaker_tone: (hertz) => audio.tone(hertz),
    dump: (namePtr, nameLength, textPtr, textLength) => {
      const name = text(namePtr, nameLength);
      const pre = document.createElement('pre');
      if (name === '') pre.id = 'zarph-dump'; else { pre.className = 'zarph-dump'; pre.dataset.name = name; }
      pre.textContent = text(textPtr, textLength);
      document.body.appendChild(pre);
    },
    report: (ptr, length) => {
      const message = text(ptr, length);
      console.warn('zarph: ' + message);
      if (status) status.textContent = message;
    },
    audio_available: () => (window.AudioContext || window.webkitAudioContext) ? 1 : 0,
    music_load: (moduleBytes) => (music && music.loaded === false && moduleBytes === music.moduleBytes) ? 1 : 0,
    music_start: () => audio.start(),
    music_stop: () => audio.stop(),
    music_volumes: (a, b, c, d) => audio.setVolumes([a, b, c, d]),
  };

  const wasi = wasiImports(files, () => memory);
  const wasm = await (await fetch(base + 'zarph.wasm')).arrayBuffer();
  // Compiled in this task, not in the background: a browser on a virtual clock (the tests'
  // headless Chromium) would let its time run on while a background compile kept it idle,
  // and end the page's budget before the program began.
  const instance = new WebAssembly.Instance(new WebAssembly.Module(wasm), { host, wasi_snapshot_preview1: wasi });
  exports = instance.exports;
  memory = exports.memory;
  exports._initialize();
  pauseArea = exports.zarph_pause_area(PauseAreaBytes);

  const script = options.keys === null ? null : new TextEncoder().encode(options.keys);
  const flags = (script ? 1 : 0) | (options.trace ? 2 : 0) | (host.audio_available() ? 4 : 0) | (options.dump ? 8 : 0);
  const scriptAt = script ? exports.zarph_buffer(script.length) : 0;  // may grow the memory: viewed after
  if (script) bytes().set(script, scriptAt);
  const [openMenu, openItem] = options.open || [0, 0];

  function finish(code) {
    const exit = exports.zarph_finish(code);
    if (options.trace) {
      const pre = document.createElement('pre');
      pre.id = 'zarph-trace';
      pre.textContent = files.written('trace.txt') || '';
      document.body.appendChild(pre);
    }
    document.body.dataset.zarphExit = String(exit);
    ended(exit);
  }

  // Runs the program until it pauses or ends, then arranges what comes next.
  function resume() {
    wake = null;
    if (next) exports.asyncify_start_rewind(pauseArea);
    next = null;
    const returned = exports.zarph_run(script ? script.length : 0, options.gap, flags, openMenu, openItem, options.maxTime);
    if (exports.asyncify_get_state() !== Unwinding) {
      document.body.dataset.zarphExit = String(returned);  // the options were refused
      ended(returned);
      return;
    }
    exports.asyncify_stop_unwind();
    if (next.end !== undefined) {
      const code = next.end;
      next = null;
      finish(code);
    } else if (next.yieldTurn) {
      const channel = new MessageChannel();
      channel.port1.onmessage = resume;
      channel.port2.postMessage(0);
    } else {
      // Timers count whole milliseconds and may fire a little before the time asked for: a
      // wake that early finds its deadline not yet come and sleeps again, so the wait asks
      // for the next whole millisecond after it.
      const delay = Math.max(0, Math.ceil(next.sleepUntil - performance.now()) + 1);
      const timer = setTimeout(resume, delay);
      wake = () => { clearTimeout(timer); resume(); };
    }
  }

  const heldAlt = { left: false, right: false };
  document.addEventListener('keyup', (event) => {
    if (event.code === 'AltLeft') heldAlt.left = false;
    if (event.code === 'AltRight') heldAlt.right = false;
  });
  document.addEventListener('keydown', (event) => {
    if (event.code === 'AltLeft') heldAlt.left = true;
    if (event.code === 'AltRight') heldAlt.right = true;
    audio.unlock();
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
    if (ended === null) return;
    keys.push({ usage, letter, modifiers, text: typed });
    if (wake) wake();
  });

  return new Promise((resolve) => {
    ended = (exit) => { ended = () => {}; resolve(exit); };
    resume();
  });
}

// The WASI calls the program's C library makes, over PageFiles.
function wasiImports(files, memoryOf) {
  const v = () => new DataView(memoryOf().buffer);
  const b = () => new Uint8Array(memoryOf().buffer);
  const name = (ptr, length) => new TextDecoder().decode(b().subarray(ptr, ptr + length));
  const iovecs = (ptr, count) => {
    const list = [];
    for (let i = 0; i < count; ++i) list.push([v().getUint32(ptr + 8 * i, true), v().getUint32(ptr + 8 * i + 4, true)]);
    return list;
  };
  const stat = (ptr, type, size) => {
    b().fill(0, ptr, ptr + FilestatBytes);
    v().setUint8(ptr + 16, type);
    v().setBigUint64(ptr + 24, 1n, true);
    v().setBigUint64(ptr + 32, BigInt(size), true);
  };
  const lookup = (folder, path) => {
    const clean = path.replace(/^\.\//, '');
    return folder.files.get(clean) ? clean : null;
  };
  return {
    args_get: () => Errno.Success,
    args_sizes_get: (countPtr, sizePtr) => { v().setUint32(countPtr, 0, true); v().setUint32(sizePtr, 0, true); return Errno.Success; },
    environ_get: () => Errno.Success,
    environ_sizes_get: (countPtr, sizePtr) => { v().setUint32(countPtr, 0, true); v().setUint32(sizePtr, 0, true); return Errno.Success; },
    clock_time_get: (id, precision, timePtr) => {
      v().setBigUint64(timePtr, BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6)), true);
      return Errno.Success;
    },
    proc_exit: (code) => { throw new Error('the program exited with ' + code); },
    random_get: (ptr, length) => { crypto.getRandomValues(b().subarray(ptr, ptr + length)); return Errno.Success; },
    fd_prestat_get: (fd, ptr) => {
      const folder = files.folder(fd);
      if (!folder) return Errno.BadF;
      v().setUint32(ptr, 0, true);
      v().setUint32(ptr + 4, new TextEncoder().encode(folder.name).length, true);
      return Errno.Success;
    },
    fd_prestat_dir_name: (fd, ptr, length) => {
      const folder = files.folder(fd);
      if (!folder) return Errno.BadF;
      b().set(new TextEncoder().encode(folder.name).subarray(0, length), ptr);
      return Errno.Success;
    },
    path_open: (dirFd, dirFlags, pathPtr, pathLength, openFlags, rightsBase, rightsInherited, fdFlags, fdPtr) => {
      const folder = files.folder(dirFd);
      if (!folder) return Errno.BadF;
      const path = name(pathPtr, pathLength);
      if (path === '.' || path === '') {
        const fd = files.nextFd++;
        files.open.set(fd, { folder, directory: true });
        v().setUint32(fdPtr, fd, true);
        return Errno.Success;
      }
      if (path.includes('/')) return Errno.NoEnt;
      if (openFlags & OpenFlags.Directory) return Errno.NotDir;
      let found = lookup(folder, path);
      if (!found) {
        if (!(openFlags & OpenFlags.Create) || !folder.writable) return Errno.NoEnt;
        folder.files.set(path, { bytes: new Uint8Array(4096), length: 0 });
        found = path;
      } else if ((openFlags & OpenFlags.Exclusive) && (openFlags & OpenFlags.Create)) {
        return Errno.Exist;
      }
      const data = folder.files.get(found);
      if (openFlags & OpenFlags.Truncate) {
        if (!folder.writable) return Errno.Acces;
        data.length = 0;
      }
      const fd = files.nextFd++;
      files.open.set(fd, { folder, name: found, data, at: 0 });
      v().setUint32(fdPtr, fd, true);
      return Errno.Success;
    },
    fd_close: (fd) => (files.open.delete(fd) ? Errno.Success : Errno.BadF),
    fd_fdstat_get: (fd, ptr) => {
      const file = files.open.get(fd);
      const type = fd <= 2 ? FileType.CharacterDevice : (files.folder(fd) || file?.directory) ? FileType.Directory
        : file ? FileType.RegularFile : null;
      if (type === null) return Errno.BadF;
      b().fill(0, ptr, ptr + 24);
      v().setUint8(ptr, type);
      v().setBigUint64(ptr + 8, 0xFFFFFFFFFFFFFFFFn, true);
      v().setBigUint64(ptr + 16, 0xFFFFFFFFFFFFFFFFn, true);
      return Errno.Success;
    },
    fd_fdstat_set_flags: () => Errno.Success,
    fd_filestat_get: (fd, ptr) => {
      const file = files.open.get(fd);
      if (!file) return files.folder(fd) ? (stat(ptr, FileType.Directory, 0), Errno.Success) : Errno.BadF;
      if (file.directory) { stat(ptr, FileType.Directory, 0); return Errno.Success; }
      stat(ptr, FileType.RegularFile, file.data.length ?? file.data.bytes.length);
      return Errno.Success;
    },
    path_filestat_get: (dirFd, flags, pathPtr, pathLength, ptr) => {
      const folder = files.folder(dirFd);
      if (!folder) return Errno.BadF;
      const found = lookup(folder, name(pathPtr, pathLength));
      if (!found) return Errno.NoEnt;
      const data = folder.files.get(found);
      stat(ptr, FileType.RegularFile, data.length ?? data.bytes.length);
      return Errno.Success;
    },
    fd_readdir: (fd, ptr, length, cookie, usedPtr) => {
      const file = files.open.get(fd);
      if (!file || !file.directory) return Errno.NotDir;
      const names = [...file.folder.files.keys()];
      let used = 0;
      for (let i = Number(cookie); i < names.length && used < length; ++i) {
        const encoded = new TextEncoder().encode(names[i]);
        const entry = new Uint8Array(DirentBytes + encoded.length);
        const e = new DataView(entry.buffer);
        e.setBigUint64(0, BigInt(i + 1), true);
        e.setBigUint64(8, BigInt(i + 1), true);
        e.setUint32(16, encoded.length, true);
        e.setUint8(20, FileType.RegularFile);
        entry.set(encoded, DirentBytes);
        const take = Math.min(entry.length, length - used);
        b().set(entry.subarray(0, take), ptr + used);
        used += take;
      }
      v().setUint32(usedPtr, used, true);
      return Errno.Success;
    },
    fd_seek: (fd, offset, whence, resultPtr) => {
      const file = files.open.get(fd);
      if (!file || file.directory) return fd <= 2 ? Errno.Inval : Errno.BadF;
      const size = file.data.length ?? file.data.bytes.length;
      const from = whence === Whence.Set ? 0 : whence === Whence.Current ? file.at : whence === Whence.End ? size : null;
      if (from === null) return Errno.Inval;
      const at = from + Number(offset);
      if (at < 0) return Errno.Inval;
      file.at = at;
      v().setBigUint64(resultPtr, BigInt(at), true);
      return Errno.Success;
    },
    fd_read: (fd, iovsPtr, count, readPtr) => {
      const file = files.open.get(fd);
      if (!file) return fd === 0 ? (v().setUint32(readPtr, 0, true), Errno.Success) : Errno.BadF;
      if (file.directory) return Errno.IsDir;
      const size = file.data.length ?? file.data.bytes.length;
      let read = 0;
      for (const [ptr, length] of iovecs(iovsPtr, count)) {
        const take = Math.max(0, Math.min(length, size - file.at));
        b().set(file.data.bytes.subarray(file.at, file.at + take), ptr);
        file.at += take;
        read += take;
        if (take < length) break;
      }
      v().setUint32(readPtr, read, true);
      return Errno.Success;
    },
    fd_write: (fd, iovsPtr, count, writtenPtr) => {
      let written = 0;
      const file = files.open.get(fd);
      if (!file && fd !== 1 && fd !== 2) return Errno.BadF;
      if (file && (file.directory || !file.folder.writable)) return Errno.BadF;
      for (const [ptr, length] of iovecs(iovsPtr, count)) {
        const chunk = b().slice(ptr, ptr + length);
        if (file) {
          const data = file.data;
          if (file.at + length > data.bytes.length) {
            const grown = new Uint8Array(Math.max(data.bytes.length * 2, file.at + length));
            grown.set(data.bytes.subarray(0, data.length));
            data.bytes = grown;
          }
          data.bytes.set(chunk, file.at);
          file.at += length;
          data.length = Math.max(data.length, file.at);
        } else {
          files.console[fd] += new TextDecoder().decode(chunk);
          const lines = files.console[fd].split('\n');
          files.console[fd] = lines.pop();
          for (const line of lines) (fd === 2 ? console.warn : console.log)(line);
        }
        written += length;
      }
      v().setUint32(writtenPtr, written, true);
      return Errno.Success;
    },
  };
}
