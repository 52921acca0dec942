#!/usr/bin/env python3
"""Measures the published web page of the sample issue in headless Chromium.

Publishes build/issue with zarph-issue web into a scratch folder, serves it with Python's
http.server on the loopback address, and drives Chromium through its DevTools protocol over a
pipe (no outside module), pressing keys as a keyboard would:
  - the size of the page's own code (HTML, JavaScript, WebAssembly), plain and gzipped;
  - the time from navigation to the first frame on the canvas, fresh profile each run;
  - the CPU all of Chromium's processes use while the page waits for a key, on the device
    prompt (a blinking cursor), the menu and an article, and beside them the same for a bare
    page that only blinks a strip of a canvas as often as the cursor blinks (the browser's own
    cost of showing a blink);
  - the intro's fade on the page's clock: its steps' frames and the widest gap between them;
  - a whole scripted run (to the quit's logo) on the virtual clock, in wall time.
Prints the median and the worst of each figure over the runs.

usage: bench/web-page.py [RUNS]      (5 unless told; after a build with the page in it)
"""
import base64
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))
import headless_chromium  # noqa: E402
# Chromium goes on starting (its network and audio services, the WebAssembly's compilation)
# for a while after the first frame; the idle figures are taken after this.
SETTLE_SECONDS = float(os.environ.get('ZARPH_SETTLE_SECONDS', '3'))
# The peer: a canvas of the reader's size, scaled as the page scales it, whose two rows of cells
# change at the cursor's blink rate (every 8 frames of 14.27 ms).
BLINKING_CANVAS = """<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="720" height="400" style="width:960px;height:720px;image-rendering:pixelated"></canvas>
<script>
const context = document.getElementById('c').getContext('2d'), image = context.createImageData(720, 400);
let on = false;
(function blink() {
  on = !on;
  new Uint32Array(image.data.buffer).fill(on ? 0xffaaaaaa : 0xff000000);
  context.putImageData(image, 0, 0, 0, 96, 720, 32);
  setTimeout(blink, 114);
})();
</script></body></html>
"""
PAGE_CODE = ['index.html', 'zarph.js', 'zarph-access.js', 'zarph-audio.js', 'zarph-automation.js', 'zarph-display.js', 'zarph-files.js', 'zarph-input.js', 'zarph-load.js', 'zarph.wasm']
CHROMIUM = headless_chromium.browser()


class Page:
    """One Chromium with one tab, driven over --remote-debugging-pipe."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix='zarph-bench-')
        to_child, self.out = os.pipe()
        self.inp, from_child = os.pipe()

        def descriptors():
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)

        self.process = subprocess.Popen(
            [CHROMIUM, *headless_chromium.arguments(self.profile), '--remote-debugging-pipe',
             '--window-size=960,720', 'about:blank'],
            pass_fds=(3, 4), preexec_fn=descriptors, stderr=subprocess.DEVNULL)
        os.close(to_child)
        os.close(from_child)
        self.next_id = 0
        self.pending = b''
        target = self.call('Target.createTarget', url='about:blank')['targetId']
        self.session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        while True:
            while b'\0' not in self.pending:
                self.pending += os.read(self.inp, 1 << 20)
            raw, self.pending = self.pending.split(b'\0', 1)
            reply = json.loads(raw)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(reply['error'])
                return reply.get('result', {})

    def tab(self, method, **params):
        return self.call(method, self.session, **params)

    def open(self, url):
        self.tab('Page.navigate', url=url)

    def value(self, expression):
        result = self.tab('Runtime.evaluate', expression=expression, returnByValue=True)
        return result.get('result', {}).get('value')

    def press(self, key, code, text='', key_code=0):
        for kind in ('keyDown', 'keyUp'):
            self.tab('Input.dispatchKeyEvent', type=kind, key=key, code=code,
                     text=text if kind == 'keyDown' else '', windowsVirtualKeyCode=key_code)

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def chromium_ticks():
    """CPU ticks of every Chromium process."""
    total = 0
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                if b'chrom' not in f.read().split(b'\0')[0]:
                    continue
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def cpu_percent(seconds):
    start = chromium_ticks()
    time.sleep(seconds)
    return (chromium_ticks() - start) / os.sysconf('SC_CLK_TCK') / seconds * 100


def summary(values, unit, digits=1):
    return (f'median {statistics.median(values):.{digits}f} {unit}, worst {max(values):.{digits}f} {unit}'
            f' ({len(values)} runs)')


def whole_tour():
    """The scenario tests' tour: every entry of the four content menus (3 Info, 10 Articles,
    9 ANSi Art and 6 VGA items of the sample issue), each with its keys, then every dialog and
    Quit."""
    def every_item(count, each):
        return ''.join(('<Down> ' if i > 0 else '') + '<Enter> ' + each for i in range(count))
    config_and_quit = '<Right> <Enter> <Down> <Enter> <Enter> <Down> <Enter> <Enter> <Right> <Enter> '
    return ('j +5000 ' + every_item(3, '<PgDn> <Esc> ') + '<Right> ' + every_item(10, '<End> <Esc> ') + '<Right> ' +
            every_item(9, '+2000 <Up> ') + '<Right> ' + every_item(6, '+1000 x ') + config_and_quit + '+6000')


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    if not CHROMIUM:
        sys.exit('web-page: no chromium on PATH (or ZARPH_CHROMIUM)')
    work = tempfile.mkdtemp(prefix='zarph-web-bench-')
    site = os.path.join(work, 'site')
    subprocess.run([os.path.join(ROOT, 'build', 'zarph-issue'), 'web', os.path.join(ROOT, 'build', 'issue'), site],
                   check=True)
    server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                               site, '0'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
    base = f'http://127.0.0.1:{port}/index.html'
    try:
        sizes = {name: os.path.getsize(os.path.join(site, name)) for name in PAGE_CODE}
        zipped = sum(len(gzip.compress(open(os.path.join(site, n), 'rb').read(), 9)) for n in PAGE_CODE)
        print('page code:', ', '.join(f'{n} {s:,} B' for n, s in sizes.items()),
              f'= {sum(sizes.values()):,} B ({sum(sizes.values()) / 2**20:.2f} MiB), gzipped {zipped:,} B')
        music = sum(os.path.getsize(os.path.join(site, 'music', n)) for n in os.listdir(os.path.join(site, 'music')))
        print(f'music stems: {music:,} B')

        with open(os.path.join(site, 'blinking-canvas.html'), 'w') as f:
            f.write(BLINKING_CANVAS)
        first, prompt, menu, article, steps, widest, peer = [], [], [], [], [], [], []
        for run in range(runs):
            page = Page()
            page.tab('Page.enable')
            page.open(f'{base}?run={run}#trace')
            for _ in range(200):
                mark = page.value("(performance.getEntriesByName('zarph-first-frame')[0] || {}).startTime")
                if mark:
                    first.append(mark)
                    break
                time.sleep(0.02)
            time.sleep(SETTLE_SECONDS)  # the browser's own start-up work done
            prompt.append(cpu_percent(4))
            page.press('j', 'KeyJ', 'j', 74)
            time.sleep(6.5)
            menu.append(cpu_percent(4))
            page.press('ArrowRight', 'ArrowRight', '', 39)
            page.press('Enter', 'Enter', '\r', 13)
            time.sleep(1.5)
            article.append(cpu_percent(3))
            page.press('Escape', 'Escape', '', 27)
            time.sleep(0.5)
            page.press('ArrowLeft', 'ArrowLeft', '', 37)
            page.press('ArrowLeft', 'ArrowLeft', '', 37)
            page.press('Enter', 'Enter', '\r', 13)
            trace = None
            for _ in range(100):
                trace = page.value("(document.getElementById('zarph-trace') || {}).textContent")
                if trace:
                    break
                time.sleep(0.1)
            page.close()
            if not trace:
                continue
            # The intro fade: the frames shown from the first DAC write after mode 13h to the
            # last one before the menu's text mode.
            lines = [line.split(' ', 1) for line in trace.splitlines()]
            mode = next(i for i, (_, e) in enumerate(lines) if e == 'mode 13')
            back = next(i for i, (_, e) in enumerate(lines) if i > mode and e.startswith('mode 03'))
            dacs = [int(t) for t, e in lines[mode:back] if e.startswith('dac 0 256')]
            fade_in_end = next(i for i in range(1, len(dacs)) if dacs[i] - dacs[i - 1] > 100) if len(dacs) > 1 else 0
            presents = [int(t) for t, e in lines[mode:back] if e == 'present' and dacs[0] <= int(t) <= dacs[fade_in_end - 1]]
            steps.append(len(presents))
            widest.append(max((b - a for a, b in zip(presents, presents[1:])), default=0))

            page = Page()
            page.tab('Page.enable')
            page.open(f'http://127.0.0.1:{port}/blinking-canvas.html')
            time.sleep(SETTLE_SECONDS)
            peer.append(cpu_percent(4))
            page.close()

        print('first frame after navigation:', summary(first, 'ms'))
        print('CPU, device prompt (blinking cursor), 4 s:', summary(prompt, '%', 2))
        print('CPU, the peer: a bare canvas blinking two rows of cells, 4 s:', summary(peer, '%', 2))
        print('CPU, menu, 4 s:', summary(menu, '%', 2))
        print('CPU, article, 3 s:', summary(article, '%', 2))
        if steps:
            print('intro fade-in, frames shown:', summary(steps, 'frames', 0))
            print('intro fade-in, widest gap between frames:', summary(widest, 'ms', 0))

        tour = urllib.parse.quote(whole_tour(), safe='')
        walls = []
        for run in range(runs):
            profile = tempfile.mkdtemp(prefix='zarph-bench-')
            began = time.monotonic()
            document = subprocess.run([CHROMIUM, *headless_chromium.arguments(profile), '--virtual-time-budget=60000',
                                       '--dump-dom', f'{base}?tour={run}#keys={tour}&dump'],
                                      capture_output=True, text=True).stdout
            walls.append((time.monotonic() - began) * 1000)
            shutil.rmtree(profile, ignore_errors=True)
            if 'data-zarph-exit="0"' not in document:
                print('the scripted run did not end at the logo', file=sys.stderr)
        print('scripted tour of every menu entry, the dialogs and the quit (the scenario tests\' tour), '
              'Chromium started to document printed:', summary(walls, 'ms', 0))
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
