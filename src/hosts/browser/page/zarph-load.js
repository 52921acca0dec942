// What the page fetches, and how it tells the reader about it: the program first, so that its
// first screen shows as soon as it can; the manifest, issue.json (which zarph-issue web writes)
// beside it; the issue's files it lists while the first screen waits for a key. Each fetch
// counts its bytes into the status line, and one that fails is named there with the server's
// answer.

// Kilobytes as the status line shows them: "1,050".
const Kilobytes = (bytes) => Math.round(bytes / 1000).toLocaleString('en');

// The status line under the screen: what is loading, and what went wrong. A failure stays
// until the page is opened again; progress gives way to it.
export class StatusLine {
  constructor(element) {
    this.element = element;
    this.loading = new Map();  // what -> { done, total }
    this.failures = [];
  }

  // `what` has `done` of `total` bytes (total 0: not known); done === total ends it.
  progress(what, done, total) {
    if (total > 0 && done >= total) this.loading.delete(what);
    else this.loading.set(what, { done, total });
    this.show();
  }

  fail(message) {
    if (!this.failures.includes(message)) this.failures.push(message);
    this.show();
  }

  message(text) {
    this.note = text;
    this.show();
  }

  show() {
    if (!this.element) return;
    const parts = [...this.failures];
    if (this.note) parts.push(this.note);
    for (const [what, { done, total }] of this.loading) {
      parts.push(`Loading ${what}: ${Kilobytes(done)}${total > 0 ? ' of ' + Kilobytes(total) : ''} KB`);
    }
    this.element.textContent = parts.join(' · ');
  }
}

// A fetch that failed, named as the reader needs to put it right.
export class LoadError extends Error {}

function Problem(name, response) {
  return new LoadError(`${name} could not be loaded: ${response.status} ${response.statusText || 'from the server'}`.trim());
}

// The bytes at `url` (named `name` on the page), reported to `onBytes(done, total)` as they
// arrive; `expected` is their number when the manifest says it (0: the server's length).
// Without `onBytes` the answer is read whole: a browser on a virtual clock (the tests'
// headless Chromium) waits for a fetch read so, where it lets its time run on while a body is
// read piece by piece.
export async function fetchBytes(url, name, expected, onBytes) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new LoadError(`${name} could not be loaded: ${error.message}`);
  }
  if (!response.ok) throw Problem(name, response);
  // A compressed answer's length is not the file's: only the manifest's size is trusted then.
  const length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
  const total = expected || length;
  let bytes;
  if (!onBytes || !response.body || !response.body.getReader) {
    bytes = new Uint8Array(await response.arrayBuffer());
  } else {
    const reader = response.body.getReader();
    const pieces = [];
    let done = 0;
    for (;;) {
      const { done: ended, value } = await reader.read();
      if (ended) break;
      pieces.push(value);
      done += value.length;
      if (onBytes) onBytes(done, Math.max(total, done));
    }
    bytes = new Uint8Array(done);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
  }
  if (onBytes) onBytes(bytes.length, bytes.length);
  if (expected && bytes.length !== expected) {
    throw new LoadError(`${name} is damaged: ${bytes.length.toLocaleString('en')} bytes arrived, ` +
                        `not the ${expected.toLocaleString('en')} published`);
  }
  return bytes;
}

export async function loadManifest(base, name) {
  const bytes = await fetchBytes(base + name, name, 0, null);
  try {
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch (error) {
    throw new LoadError(`${name} is damaged: ${error.message}`);
  }
}

// The issue's files the manifest lists ({ name, path, bytes } each; a plain name is the file at
// issue/NAME), fetched together. `files` gets each as it arrives; `settled` resolves when every
// one has arrived or failed. A file the server does not give is left out, named on the status
// line, and the program says what it misses as the other hosts do. `piecewise`: the status
// line counts a file's bytes as they come, not only when it has come (see fetchBytes).
export function loadIssueFiles(base, manifest, status, piecewise = true) {
  const files = new Map();
  const listed = (manifest.files || []).map((entry) =>
    typeof entry === 'string' ? { name: entry, path: 'issue/' + entry, bytes: 0 } : entry)
    .filter((entry) => entry && typeof entry.name === 'string' && !entry.name.includes('/') &&
            typeof entry.path === 'string');
  const total = listed.reduce((sum, entry) => sum + (Number(entry.bytes) || 0), 0);
  const arrived = new Map();
  const count = () => {
    let done = 0;
    for (const bytes of arrived.values()) done += bytes;
    status.progress('the issue', done, total);
  };
  const settled = Promise.all(listed.map(async (entry) => {
    try {
      const bytes = await fetchBytes(base + entry.path.split('/').map(encodeURIComponent).join('/'), entry.path,
                                     Number(entry.bytes) || 0,
                                     piecewise ? (done) => { arrived.set(entry.path, done); count(); } : null);
      arrived.set(entry.path, bytes.length);
      count();
      files.set(entry.name, { bytes });
    } catch (error) {
      arrived.set(entry.path, Number(entry.bytes) || 0);
      count();
      status.fail(error.message);
    }
  })).then(() => status.progress('the issue', total, total));
  return { files, settled };
}

// The program, instantiated with `imports`.
export function compileProgram(wasm, imports) {
  // Compiled in this task, not in the background: a browser on a virtual clock (the tests'
  // headless Chromium) would let its time run on while a background compile kept it idle,
  // and end the page's budget before the program began.
  return new WebAssembly.Instance(new WebAssembly.Module(wasm), imports);
}
