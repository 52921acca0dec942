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
  - a whole scripted run (to the quit's logo) on the virtual clock, in wall time;
  - the published bytes by kind (the page's code, the issue, the music), plain and gzipped;
  - the start on a slow link (DevTools throttling: 1.5 Mbit/s down, 300 ms latency) and on the
    loopback: the first frame, and the intro's first frame with "No sound" pressed as soon as
    the prompt shows, beside the least the bytes it needs allow; what the status line said on
    the way; and the stems asked for (none, with "No sound");
  - the tab's memory (its renderer process's RSS, its own part of that, and PSS, from /proc,
    beside the same tab on a blank page) while the music plays, for the sample issue and for a
    module of 32 channels that plays for nearly 10 minutes, made here, and with "No sound" for
    the page alone. RSS counts whole the pages of the browser's program and libraries that the
    page makes it read in (some 125 MiB of Chromium's code, shared with its other processes);
    the tab's own memory is its anonymous and shared-memory pages (RssAnon + RssShmem).
Prints the median and the worst of each figure over the runs.

usage: bench/web-page.py [--engine chromium|firefox|webkit] [--seconds S] [RUNS]
       (5 runs and 4 s a CPU figure unless told; after a build with the page in it)
"""
import argparse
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
import browser_engines  # noqa: E402
import headless_chromium  # noqa: E402
from chromium_page import ChromiumPage as Page  # noqa: E402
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
# The page's files, as the publishing tool names them (tools/issuelib/PageFiles.h).
PAGE_CODE = re.findall(r'"([^"]+)"', open(os.path.join(ROOT, 'tools', 'issuelib', 'PageFiles.h')).read().split('=', 1)[1])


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



def published(site, plain):
    """The file zarph-issue web published for the page's file `plain`: index.html as it is, the
    rest under a name with a hash of their bytes (zarph.0123456789ab.js)."""
    if plain == 'index.html':
        return os.path.join(site, plain)
    stem, extension = os.path.splitext(plain)
    pattern = re.compile(re.escape(stem) + r'\.[0-9a-f]{12}' + re.escape(extension) + '$')
    found = [name for name in os.listdir(site) if pattern.match(name)]
    if len(found) != 1:
        sys.exit(f'web-page: no one published file for {plain} in {site}')
    return os.path.join(site, found[0])


def bytes_by_kind(site):
    """The published folder's bytes, plain and gzipped, by what they are: the page's code, the
    issue (its files and the manifest), and the music."""
    kinds = {'code': [0, 0], 'issue': [0, 0], 'music': [0, 0]}
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, site)
            if relative.startswith('music' + os.sep):
                kind = 'music'
            elif relative.startswith('issue' + os.sep) or name.startswith('issue.'):
                kind = 'issue'
            elif name.endswith(('.js', '.wasm')) or name == 'index.html':
                kind = 'code'
            else:
                continue
            data = open(path, 'rb').read()
            kinds[kind][0] += len(data)
            kinds[kind][1] += len(gzip.compress(data, 9))
    return kinds


def print_bytes_by_kind(site):
    kinds = bytes_by_kind(site)
    total = [sum(k[0] for k in kinds.values()), sum(k[1] for k in kinds.values())]
    print('published bytes by kind (plain, gzipped):',
          ', '.join(f'{kind} {raw:,} B ({zipped:,} B)' for kind, (raw, zipped) in kinds.items()),
          f'= {total[0]:,} B ({total[1]:,} B)')


# The slow link the start is measured on, as DevTools throttles it.
SLOW_LINK = {'latency': 300, 'downloadThroughput': 1.5e6 / 8, 'uploadThroughput': 750e3 / 8}
START_TIMEOUT_SECONDS = 60


def start_on_link(url, link):
    """One start of the page at `url` in a fresh browser, on `link` (DevTools' throttling, or
    None for the loopback as it is): the first frame and, with "No sound" pressed as soon as it
    shows, the intro's first frame, in ms after navigation; the status line's texts on the way;
    and how many stems' pieces the page asked for."""
    page = Page()
    try:
        page.tab('Page.enable')
        page.tab('Network.enable')
        page.tab('Network.setCacheDisabled', cacheDisabled=True)
        if link:
            page.tab('Network.emulateNetworkConditions', offline=False, **link)
        page.open(url)
        first = intro = None
        said = []
        deadline = time.monotonic() + START_TIMEOUT_SECONDS
        while time.monotonic() < deadline and intro is None:
            state = page.value("JSON.stringify({first: (performance.getEntriesByName('zarph-first-frame')[0] || {}).startTime,"
                               " intro: (performance.getEntriesByName('zarph-intro-frame')[0] || {}).startTime,"
                               " status: (document.getElementById('zarph-status') || {}).textContent})")
            state = json.loads(state) if state else {}
            if state.get('status') and (not said or said[-1] != state['status']):
                said.append(state['status'])
            if first is None and state.get('first'):
                first = state['first']
                page.press_key('j', 'KeyJ', 'j', 74)
            intro = state.get('intro')
            time.sleep(0.05)
        stems = page.value("performance.getEntriesByType('resource').filter((e) => e.name.includes('/music/')).length")
        return first, intro, said, stems
    finally:
        page.close()


def print_start_on_links(site, origin, runs):
    kinds = bytes_by_kind(site)
    for name, link in (('1.5 Mbit/s, 300 ms latency', SLOW_LINK), ('loopback', None)):
        firsts, intros, stems, said = [], [], [], []
        for run in range(runs):
            first, intro, texts, asked = start_on_link(f'{origin}/index.html?start={run}', link)
            if first is None or intro is None:
                print(f'start on {name}: the page did not reach the intro in {START_TIMEOUT_SECONDS} s', file=sys.stderr)
                continue
            firsts.append(first)
            intros.append(intro)
            stems.append(asked)
            said = texts
        if not firsts:
            continue
        print(f'start on {name}: first frame', summary(firsts, 'ms', 0), '; intro', summary(intros, 'ms', 0),
              f'; stems asked for with "No sound": {max(stems)}')
        if link:
            # The least time the bytes allow: the code and the issue at the link's rate, after a
            # few round trips (the document, the entry module, its imports and the rest at once).
            need = kinds['code'][0] + kinds['issue'][0]
            least = 3 * link['latency'] + need / link['downloadThroughput'] * 1000
            print(f'  the intro needs {need:,} B: at least {least:,.0f} ms on this link')
            print('  the status line said, in turn (some of it):', ' | '.join(said[::max(1, len(said) // 10)]))


def long_module(channels=32, orders=77):
    """A module of `channels` channels that plays for nearly 10 minutes (77 orders of one
    pattern at the starting speed, 7.68 s each), every channel holding a note of its own: the
    layout tests/support/TrackerModules.h writes."""
    samples, rows, sample_bytes = 31, 64, 2000
    out = bytearray(20)
    for s in range(samples):
        out += bytes(22)
        out += (sample_bytes // 2 if s == 0 else 0).to_bytes(2, 'big')
        out += bytes([0, 32 if s == 0 else 0])
        out += (0).to_bytes(2, 'big') + (sample_bytes // 2 if s == 0 else 1).to_bytes(2, 'big')
    out += bytes([orders, 127]) + bytes(128)
    out += f'{channels}CH'.encode()
    periods = [428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226]
    pattern = bytearray(rows * channels * 4)
    for row in range(0, rows, 16):
        for channel in range(channels):
            period = periods[(channel + row // 16) % len(periods)] >> (channel % 3)
            cell = (row * channels + channel) * 4
            pattern[cell:cell + 4] = bytes([(1 & 0xF0) | (period >> 8), period & 0xFF, (1 & 0x0F) << 4, 0])
    out += pattern
    out += bytes((60 if i % 64 < 32 else 196) for i in range(sample_bytes))
    return bytes(out)


def renderer_memory(browser):
    """RSS, the tab's own memory and PSS, in bytes (browser_engines.memory_kib), of the
    browser's processes that run pages."""
    total = (0, 0, 0)
    for pid in browser.tab_processes():
        try:
            total = tuple(a + 1024 * b for a, b in zip(total, browser_engines.memory_kib(pid)))
        except (OSError, ValueError):
            pass
    return total


MEMORY_SECONDS = float(os.environ.get('ZARPH_MEMORY_SECONDS', '40'))


def tab_memory(engine, origin, seconds=MEMORY_SECONDS, sound=True):
    """The tab's processes on a blank page of the same server, then the most they hold while
    the page at `origin` plays its music for `seconds` (sound chosen with a key, as a reader
    does), or runs with "No sound" chosen."""
    with browser_engines.launch(engine) as browser:
        browser.open(f'{origin}/blank.html')
        time.sleep(2)
        baseline = renderer_memory(browser)
        browser.open(f'{origin}/index.html')
        browser.wait_for("performance.getEntriesByName('zarph-first-frame').length", 30)
        browser.press('a' if sound else 'j')
        most = (0, 0, 0)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            most = tuple(max(a, b) for a, b in zip(most, renderer_memory(browser)))
            time.sleep(0.5)
        playing = browser.value("document.getElementById('zarph-status').textContent")
        return baseline, most, playing


def print_tab_memory(engine, site, origin, work):
    with open(os.path.join(site, 'blank.html'), 'w') as f:
        f.write('<!DOCTYPE html><title>blank</title>')
    cases = [('the sample issue, "No sound"', site, origin, False), ('the sample issue', site, origin, True)]
    # The long module, published beside the sample's other files.
    issue = os.path.join(work, 'long-issue')
    shutil.copytree(os.path.join(ROOT, 'build', 'issue'), issue)
    with open(os.path.join(issue, 'ZARPH.003'), 'wb') as f:
        f.write(long_module())
    long_site = os.path.join(work, 'long-site')
    began = time.monotonic()
    subprocess.run([os.path.join(ROOT, 'build', 'zarph-issue'), 'web', issue, long_site], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    published_in = time.monotonic() - began
    with open(os.path.join(long_site, 'blank.html'), 'w') as f:
        f.write('<!DOCTYPE html><title>blank</title>')
    server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                               long_site, '0'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
        kinds = bytes_by_kind(long_site)
        pieces = len(os.listdir(os.path.join(long_site, 'music')))
        manifest = json.load(open(published(long_site, 'issue.json')))
        print(f'long module: 32 channels, {manifest["music"]["loopEnd"]:.0f} s, published in {published_in:.0f} s: '
              f'{pieces} pieces of music, {kinds["music"][0]:,} B')
        cases.append(('the long module', long_site, f'http://127.0.0.1:{port}', True))
        for name, _, at, sound in cases:
            baseline, most, status = tab_memory(engine, at, sound=sound)
            mib = 1 / 2**20
            figures = ', '.join(f'{what} {most[i] * mib:.0f} MiB (blank page {baseline[i] * mib:.0f}: '
                                f'{(most[i] - baseline[i]) * mib:+.0f})'
                                for i, what in enumerate(('renderer RSS', 'its own', 'PSS')))
            print(f'tab memory, {name}, {"music playing" if sound else "no music"} {MEMORY_SECONDS:.0f} s: {figures}'
                  + (f'; status line: {status}' if status else ''))
    finally:
        server.kill()
        server.wait()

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
        sizes = {name: os.path.getsize(published(site, name)) for name in PAGE_CODE}
        zipped = sum(len(gzip.compress(open(published(site, n), 'rb').read(), 9)) for n in PAGE_CODE)
        print('page code:', ', '.join(f'{n} {s:,} B' for n, s in sizes.items()),
              f'= {sum(sizes.values()):,} B ({sum(sizes.values()) / 2**20:.2f} MiB), gzipped {zipped:,} B')
        music = sum(os.path.getsize(os.path.join(site, 'music', n)) for n in os.listdir(os.path.join(site, 'music')))
        print(f'music stems: {music:,} B')
        print_bytes_by_kind(site)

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
                    pss.append(memory[2] / 1024)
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
        # After the CPU figures, which a browser still ending would disturb; the slow link in
        # Chromium only, for DevTools' throttling.
        if engine == 'chromium':
            print_start_on_links(site, f'http://127.0.0.1:{port}', runs)
        print_tab_memory(engine, site, f'http://127.0.0.1:{port}', work)
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
