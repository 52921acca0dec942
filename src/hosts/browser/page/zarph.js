// The page's side of the browser host: loads the program and the issue, gives the program a
// small file system, a clock, a canvas and the keyboard, and pauses and resumes it in its
// waits (the WebAssembly is made pausable by binaryen's asyncify). The program starts as soon
// as it has arrived, and its first screen shows while the issue's files are still on their
// way: its first open of one of them waits until they are all there.
import { ScreenMirror } from './zarph-access.js';
import { ZarphAudio } from './zarph-audio.js';
import { readOptions, showDump, showExit, showTrace } from './zarph-automation.js';
import { Display } from './zarph-display.js';
import { PageFiles, wasiImports } from './zarph-files.js';
import { KeyboardInput, TouchKeys } from './zarph-input.js';
import { StatusLine, compileProgram, fetchBytes, loadIssueFiles, loadManifest } from './zarph-load.js';

// asyncify's states, as asyncify_get_state reports them.
const Normal = 0, Unwinding = 1, Rewinding = 2;
// Room for the program's stack while it is paused: the few frames between zarph_run and a wait.
const PauseAreaBytes = 1 << 16;
// The text screen's cells, one attribute byte each in screen_text.
const TextCells = 80 * 25;
// The most bytes of a key's text the program's key record holds.
const PageKeyTextBytes = 16;
// zarph_run's flags (PageEntry.cpp).
const RunWithScript = 1, RunWithTrace = 2, RunWithSound = 4, RunWithDump = 8;

// The exit status of options the page refuses (ExitUsage, texttables/ExitStatus.h).
const ExitUsage = 2;
// The exit status of a run whose key script ran out (ExitEndOfScript, texttables/ExitStatus.h):
// the script's end, not the magazine's.
const ExitEndOfScript = 125;

// The magazine has ended (Quit, or an error it reported on its screen): the page says so
// and offers to start it again.
function showEnd(notice, mirror) {
  if (!notice) return;
  notice.hidden = false;
  document.documentElement.classList.add('zarph-ended');
  if (mirror) mirror.announce(notice.textContent.trim());
  const again = notice.querySelector('button');
  if (again) again.addEventListener('click', () => location.reload());
}

// The screen after the end, as the program left it: a cursor left on it keeps blinking.
function blinkAfterEnd(exports) {
  const wait = exports.zarph_after_end();
  if (wait >= 0) setTimeout(() => blinkAfterEnd(exports), Math.ceil(wait) + 1);
}

// The program between its pauses: asyncify's unwinding of its stack to the page's event loop
// in a wait, and the rewinding when the wait is over.
class PausingProgram {
  constructor() {
    this.exports = null;
    this.pauseArea = 0;
    this.next = null;  // what to do once the stack is unwound
    this.wake = null;  // resumes a paused wait at once
  }

  attach(exports) {
    this.exports = exports;
    exports._initialize();
    this.pauseArea = exports.zarph_pause_area(PauseAreaBytes);
  }

  get memory() { return this.exports.memory; }
  get rewinding() { return this.exports.asyncify_get_state() === Rewinding; }

  // Unwinds the program's stack to zarph_run's caller, to do `then` there; or, when it is
  // being rewound instead, ends the rewind (the pause is over and the import returns).
  pause(then) {
    const exports = this.exports;
    if (exports.asyncify_get_state() === Rewinding) {
      exports.asyncify_stop_rewind();
      return;
    }
    const v = new DataView(this.memory.buffer);
    v.setUint32(this.pauseArea, this.pauseArea + 8, true);
    v.setUint32(this.pauseArea + 4, this.pauseArea + PauseAreaBytes, true);
    exports.asyncify_start_unwind(this.pauseArea);
    this.next = then;
  }

  // Runs `run` (the program's entry) until the program pauses or ends; returns what the
  // pause is for, or { returned } when the program returned without pausing.
  step(run) {
    this.wake = null;
    if (this.next) this.exports.asyncify_start_rewind(this.pauseArea);
    this.next = null;
    const returned = run();
    if (this.exports.asyncify_get_state() !== Unwinding) return { returned };
    this.exports.asyncify_stop_unwind();
    const next = this.next;
    if (next.end !== undefined) this.next = null;
    return next;
  }
}

// The parts of the page (index.html) startPage uses; any may be missing but the canvas.
function pageParts() {
  const id = (name) => document.getElementById(name);
  return { area: id('zarph-area'), keys: id('zarph-keys'), letters: id('zarph-letters'), typing: id('zarph-typing'),
           cursor: id('zarph-cursor'), mirror: id('zarph-mirror'), announcer: id('zarph-announce'),
           ended: id('zarph-ended') };
}

// names: the page's files as index.html names them ({ program, manifest }); base: their
// folder's URL, ending with '/'.
export async function startPage({ canvas, status: statusElement, base, names }) {
  const options = readOptions(location.hash);
  if (options.refused) {
    // As the program refuses the options it reads itself: said, and nothing runs.
    console.warn('zarph: ' + options.refused);
    if (statusElement) statusElement.textContent = options.refused;
    showExit(ExitUsage);
    return ExitUsage;
  }
  document.documentElement.classList.toggle('zarph-scale-1', options.scale1);
  const status = new StatusLine(statusElement);

  // The program and the manifest together; the issue's files once the program has come, so
  // that they do not share a slow link with it.
  const manifest = loadManifest(base, names.manifest);
  manifest.catch(() => {});  // a failure is the awaited one's to report
  // A key script's run reads each file whole (fetchBytes says why).
  const piecewise = options.keys === null;
  const wasm = await fetchBytes(base + names.program, names.program, 0,
                                piecewise ? (done, total) => status.progress('the reader', done, total) : null);
  const issue = loadIssueFiles(base, await manifest, status, piecewise);
  let issueArrived = false;
  issue.settled.then(() => {
    issueArrived = true;
    performance.mark('zarph-issue-arrived');
  });

  const music = (await manifest).music || null;
  // The music is fetched only when the program starts it: never with "No sound".
  const audio = new ZarphAudio(base, music, null, status);
  const files = new PageFiles(issue.files);
  const parts = pageParts();
  const display = new Display(canvas, parts.area || canvas.parentElement, parts.cursor, options.scale1);
  const program = new PausingProgram();
  const keyboard = new KeyboardInput(document, {
    onGesture: () => audio.unlock(),
    onKey: () => { if (program.wake) program.wake(); },
  });
  const mirror = parts.mirror && parts.announcer
    ? new ScreenMirror(parts.mirror, parts.announcer, document.title) : null;
  if (parts.keys && parts.letters && parts.typing) {
    const touch = new TouchKeys({ panel: parts.keys, letters: parts.letters, typing: parts.typing, screen: canvas,
                                  input: keyboard, isArticle: () => mirror !== null && mirror.article !== null });
    if (mirror) mirror.onDevices = (devices) => touch.showDevices(devices);
  }

  // The program's first use of the issue's folder waits, paused, until every file of it has
  // arrived or failed; the pause ends where it began, and the call goes on.
  // For measuring the start: the first frame after the first open of an issue's file is the intro's.
  let issueOpened = false, introShown = false;
  const waitForIssue = () => {
    issueOpened = true;
    if (program.rewinding) {
      program.pause();
      return false;
    }
    if (issueArrived) return false;
    program.pause({ waitForIssue: true });
    return true;
  };

  const memory = () => program.memory;
  const bytes = () => new Uint8Array(memory().buffer);
  const text = (ptr, length) => new TextDecoder().decode(bytes().subarray(ptr, ptr + length));
  const host = {
    now_ms: () => performance.now(),
    sleep_until: (ms) => {
      if (!program.rewinding && keyboard.pending) return;
      program.pause({ sleepUntil: ms });
    },
    yield_now: () => program.pause({ yieldTurn: true }),
    end_run: (code) => program.pause({ end: code }),
    take_key: (ptr) => {
      const key = keyboard.take();
      if (!key) return 0;
      const v = new DataView(memory().buffer);
      v.setInt32(ptr, key.usage, true);
      v.setInt32(ptr + 4, key.letter, true);
      v.setUint32(ptr + 8, key.modifiers, true);
      const encoded = new TextEncoder().encode(key.text).subarray(0, PageKeyTextBytes);
      v.setUint32(ptr + 12, encoded.length, true);
      bytes().set(encoded, ptr + 16);
      return 1;
    },
    present: (ptr, width, height, firstLine, lines) => {
      display.present(new Uint32Array(memory().buffer, ptr, width * height), width, height, firstLine, lines);
      if (issueOpened && !introShown) performance.mark('zarph-intro-frame');
      introShown ||= issueOpened;
    },
    screen_text: (ptr, length, attributesPtr) => {
      if (!mirror) return;
      mirror.show(text(ptr, length), length === 0 ? null : bytes().slice(attributesPtr, attributesPtr + TextCells));
    },
    cursor: (column, row, first, last, colour) => display.setCursor(column, row, first, last, colour),
    speaker_tone: (hertz) => audio.tone(hertz),
    dump: (namePtr, nameLength, textPtr, textLength) => showDump(text(namePtr, nameLength), text(textPtr, textLength)),
    report: (ptr, length) => {
      const message = text(ptr, length);
      console.warn('zarph: ' + message);
      status.message(message);
    },
    audio_available: () => (window.AudioContext || window.webkitAudioContext) ? 1 : 0,
    music_load: (moduleBytes) => (music && music.loaded === false && moduleBytes === music.moduleBytes) ? 1 : 0,
    music_start: () => audio.start(),
    music_stop: () => audio.stop(),
    music_volumes: (a, b, c, d) => audio.setVolumes([a, b, c, d]),
  };

  const instance = compileProgram(wasm, { host, wasi_snapshot_preview1: wasiImports(files, memory, waitForIssue) });
  program.attach(instance.exports);
  const exports = instance.exports;

  const script = options.keys === null ? null : new TextEncoder().encode(options.keys);
  const flags = (script ? RunWithScript : 0) | (options.trace ? RunWithTrace : 0) |
    (host.audio_available() ? RunWithSound : 0) | (options.dump ? RunWithDump : 0);
  // zarph_buffer may grow the memory, so the memory is viewed after it.
  const scriptAt = script ? exports.zarph_buffer(script.length) : 0;
  if (script) bytes().set(script, scriptAt);
  const [openMenu, openItem] = options.open || [0, 0];
  const run = () => exports.zarph_run(script ? script.length : 0, options.gap, flags, openMenu, openItem,
                                   options.maxTime);

  return new Promise((resolve) => {
    const ended = (exit) => {
      showExit(exit);
      resolve(exit);
    };
    // Runs the program until it pauses or ends, then arranges what comes next.
    const resume = () => {
      const next = program.step(run);
      if (next.returned !== undefined) {
        ended(next.returned);  // the options were refused
      } else if (next.end !== undefined) {
        const exit = exports.zarph_finish(next.end);
        if (options.trace) showTrace(files.written('trace.txt') || '');
        ended(exit);
        if (exit !== ExitEndOfScript) showEnd(parts.ended, mirror);
        blinkAfterEnd(exports);
      } else if (next.waitForIssue) {
        issue.settled.then(resume);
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
        program.wake = () => { clearTimeout(timer); resume(); };
      }
    };
    resume();
  });
}
