#!/usr/bin/env python3
"""Measures the published web page of the sample issue in a browser engine: headless Chromium
(the default), headless Firefox ESR, or WebKitGTK's MiniBrowser on a private X server.

Publishes build/issue with zarph-issue web into a scratch folder, serves it with Python's
http.server on the loopback address, and drives the browser as the page's tests do
(tests/support/browser_engines.py: Chromium's DevTools protocol on a pipe, WebDriver BiDi,
WebDriver), pressing keys as a keyboard would:
  - the size of the page's own code (HTML, JavaScript, WebAssembly), plain and gzipped;
  - the first frame on the canvas: from the browser's launch, and from the navigation;
  - the CPU all of the browser's processes use (those of its process groups, WebKit's X server
    among them) while the page waits for a key, on the device prompt (a blinking cursor), the
    menu and an article, and beside them the same for a bare page that only blinks a strip of
    a canvas as often as the cursor blinks (the browser's own cost of showing a blink);
  - the memory of the tab's process on the menu (RSS and PSS);
  - the intro's fade on the page's clock: its steps' frames and the widest gap between them;
  - a whole scripted run (to the quit's logo) on the program's virtual clock, in wall time.
Prints the median and the worst of each figure over the runs.

usage: bench/web-page.py [--engine chromium|firefox|webkit] [--seconds S] [RUNS]
       (5 runs and 4 s a CPU figure unless told; after a build with the page in it)
"""
import argparse
import gzip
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
import browser_engines  # noqa: E402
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


def cpu_percent(browser, seconds):
    """The CPU the browser's processes used over the next `seconds`, in % of one core."""
    start = browser_engines.cpu_ticks(browser.processes())
    time.sleep(seconds)
    return (browser_engines.cpu_ticks(browser.processes()) - start) / os.sysconf('SC_CLK_TCK') / seconds * 100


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


def first_frame(browser):
    """The first frame's mark (ms from the navigation) and its wall-clock time (ms since the epoch)."""
    return browser.wait_for("(e => e && [e.startTime, performance.timeOrigin + e.startTime])"
                            "(performance.getEntriesByName('zarph-first-frame')[0])", 10)


def scripted_tour(engine, url):
    """The wall time of the scenario tests' tour, from the browser's start to the page's end: for
    Chromium on its virtual clock with --dump-dom, as the tests run it; elsewhere until the page
    says it ended. True with it when the run ended at the logo."""
    began = time.monotonic()
    if engine == 'chromium':
        profile = tempfile.mkdtemp(prefix='zarph-bench-')
        document = subprocess.run([headless_chromium.browser(), *headless_chromium.arguments(profile),
                                   '--virtual-time-budget=60000', '--dump-dom', url],
                                  capture_output=True, text=True).stdout
        shutil.rmtree(profile, ignore_errors=True)
        ended = 'data-zarph-exit="0"' in document
    else:
        with browser_engines.launch(engine) as browser:
            browser.open(url)
            ended = browser.wait_for(browser_engines.PAGE_ENDED + " && document.body.dataset.zarphExit",
                                     browser_engines.RUN_SECONDS) == '0'
    return (time.monotonic() - began) * 1000, ended


def main():
    parser = argparse.ArgumentParser(description='Measures the published web page in a browser engine.')
    parser.add_argument('--engine', choices=browser_engines.ENGINES, default='chromium')
    parser.add_argument('--seconds', type=float, default=4, help='how long each CPU figure is taken over')
    parser.add_argument('runs', type=int, nargs='?', default=5)
    options = parser.parse_args()
    engine, runs, seconds = options.engine, options.runs, options.seconds
    if browser_engines.missing(engine):
        sys.exit('web-page: ' + browser_engines.missing(engine))
    title = browser_engines.TITLES[engine]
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
        launched, first, prompt, menu, article, steps, widest, peer = [], [], [], [], [], [], [], []
        rss, pss = [], []
        for run in range(runs):
            began = time.time()
            with browser_engines.launch(engine) as page:
                page.open(f'{base}?run={run}#trace')
                since_navigation, at = first_frame(page)
                first.append(since_navigation)
                launched.append(at - began * 1000)
                time.sleep(SETTLE_SECONDS)  # the browser's own start-up work done
                prompt.append(cpu_percent(page, seconds))
                page.press('j')
                time.sleep(6.5)
                menu.append(cpu_percent(page, seconds))
                tab = page.tab_process()
                if tab:
                    memory = browser_engines.memory_kib(tab)
                    rss.append(memory[0] / 1024)
                    pss.append(memory[1] / 1024)
                page.press('ArrowRight')
                page.press('Enter')
                time.sleep(1.5)
                article.append(cpu_percent(page, seconds))
                page.press('Escape')
                time.sleep(0.5)
                page.press('ArrowLeft')
                page.press('ArrowLeft')
                page.press('Enter')
                try:
                    trace = page.wait_for("(document.getElementById('zarph-trace') || {}).textContent", 10)
                except browser_engines.BrowserError:
                    trace = None

                # The peer in the same browser, after the page has gone.
                page.open(f'http://127.0.0.1:{port}/blinking-canvas.html')
                time.sleep(SETTLE_SECONDS)
                peer.append(cpu_percent(page, seconds))
            if not trace:
                print('the quit left no trace', file=sys.stderr)
                continue
            # The intro fade: the frames shown from the first DAC write after mode 13h to the
            # last one before the menu's text mode.
            lines = [line.split(' ', 1) for line in trace.splitlines()]
            mode = next(i for i, (_, e) in enumerate(lines) if e == 'mode 13')
            back = next(i for i, (_, e) in enumerate(lines) if i > mode and e.startswith('mode 03'))
            dacs = [int(t) for t, e in lines[mode:back] if e.startswith('dac 0 256')]
            fade_in_end = next(i for i in range(1, len(dacs)) if dacs[i] - dacs[i - 1] > 100) if len(dacs) > 1 else 0
            presents = [int(t) for t, e in lines[mode:back]
                        if e == 'present' and dacs[0] <= int(t) <= dacs[fade_in_end - 1]]
            steps.append(len(presents))
            widest.append(max((b - a for a, b in zip(presents, presents[1:])), default=0))

        print(f'{title}:')
        print('first frame after the browser\'s launch:', summary(launched, 'ms', 0))
        print('first frame after navigation:', summary(first, 'ms', 0))
        print(f'CPU, device prompt (blinking cursor), {seconds:g} s:', summary(prompt, '%', 2))
        print(f'CPU, the peer: a bare canvas blinking two rows of cells, {seconds:g} s:', summary(peer, '%', 2))
        print(f'CPU, menu, {seconds:g} s:', summary(menu, '%', 2))
        print(f'CPU, article, {seconds:g} s:', summary(article, '%', 2))
        if rss:
            print('the tab\'s process on the menu, RSS:', summary(rss, 'MiB'))
            print('the tab\'s process on the menu, PSS:', summary(pss, 'MiB'))
        if steps:
            print('intro fade-in, frames shown:', summary(steps, 'frames', 0))
            print('intro fade-in, widest gap between frames:', summary(widest, 'ms', 0))

        tour = urllib.parse.quote(whole_tour(), safe='')
        walls = []
        for run in range(runs):
            wall, ended = scripted_tour(engine, f'{base}?tour={run}#keys={tour}&dump')
            walls.append(wall)
            if not ended:
                print('the scripted run did not end at the logo', file=sys.stderr)
        print('scripted tour of every menu entry, the dialogs and the quit (the scenario tests\' tour), '
              f'{title} started to the page\'s end:', summary(walls, 'ms', 0))
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
