// What scripts and tests read and write on the page: the address's options, the program's
// dumps and trace as <pre> elements, and the exit status on the body.

// The address's options: #keys=SCRIPT&gap=MS&max-time=MS&dump&trace&scale=1&open=M.I
export function readOptions(hash) {
  const options = { keys: null, gap: 1000, maxTime: -1, dump: false, trace: false, scale1: false, open: null, refused: null };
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
      else options.refused = `open=${value}: give the menu and the item as two numbers, as in open=2.1`;
    }
  }
  return options;
}

// A dump of the screen: the last one (name '') as #zarph-dump, named ones as .zarph-dump.
export function showDump(name, text) {
  const pre = document.createElement('pre');
  if (name === '') pre.id = 'zarph-dump'; else { pre.className = 'zarph-dump'; pre.dataset.name = name; }
  pre.textContent = text;
  document.body.appendChild(pre);
}

export function showTrace(text) {
  const pre = document.createElement('pre');
  pre.id = 'zarph-trace';
  pre.textContent = text;
  document.body.appendChild(pre);
}

// The program's exit status, which tells a script waiting on the page that the run is over.
export function showExit(exit) {
  document.body.dataset.zarphExit = String(exit);
}
