// What the page fetches: issue.json, the manifest zarph-issue web writes, with the issue's
// files it lists, and the program itself.

// The manifest and the issue's files by name; a file the server does not give is left out,
// and the program says what it misses as the other hosts do.
export async function loadIssue(base) {
  const manifest = await (await fetch(base + 'issue.json')).json();
  const files = new Map();
  await Promise.all((manifest.files || []).map(async (name) => {
    if (typeof name !== 'string' || name.includes('/')) return;
    const response = await fetch(base + 'issue/' + encodeURIComponent(name));
    if (response.ok) files.set(name, { bytes: new Uint8Array(await response.arrayBuffer()) });
  }));
  return { files, music: manifest.music || null };
}

// The program, instantiated with `imports`.
export async function loadProgram(base, imports) {
  const wasm = await (await fetch(base + 'zarph.wasm')).arrayBuffer();
  // Compiled in this task, not in the background: a browser on a virtual clock (the tests'
  // headless Chromium) would let its time run on while a background compile kept it idle,
  // and end the page's budget before the program began.
  return new WebAssembly.Instance(new WebAssembly.Module(wasm), imports);
}
