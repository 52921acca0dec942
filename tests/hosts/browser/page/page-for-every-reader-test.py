#!/usr/bin/env python3
"""The published page for every reader, in headless Chromium over its DevTools protocol:

  page-for-every-reader-test.py ZARPH ZARPH_ISSUE SAMPLE_ISSUE [SCREENSHOT_DIR]

- a phone (390 x 844 CSS pixels, 3 device pixels each, touch): the device prompt, the intro,
  an article and Quit through taps on the on-screen keys found by their accessible names,
  a swipe scrolling the article, the keys beside the screen and never over it (upright and
  on its side), ending on the headless host's logo with the page saying that the magazine
  has ended;
- what screen readers meet: the canvas's name, the document's language, a title naming the
  open article, the text mirror holding the article's first line;
- the keys the browser keeps (reload, the address bar, zoom, Tab) are not taken, and
  Ctrl+Backspace reaches a settings field as Ctrl+W does on the headless host;
- at 1024 x 768 the canvas holds the frame at whole multiples and the browser scales it to
  the 4:3 size in one smooth step.

Prints "ok NAME" or "FAIL NAME: why" a check; exits 0 when all passed, 1 when one failed and
77 (the test's skip status) when Chromium is not installed. With SCREENSHOT_DIR it leaves
the screenshots it took there, for a look by eye.
"""
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'support'))
import headless_chromium  # noqa: E402
from chromium_page import ChromiumPage  # noqa: E402

SKIP = 77
BASE_TITLE = 'Zarph Magazine Issue #2'
ARTICLE = 'How This Reader Works'
ARTICLE_FIRST_LINE = 'The program you are using to read this page behaves as if it ran on a'
# The program's intro runs some five seconds before the menus.
INTRO_SECONDS = 20


def spoken(line):
    """A screen line as the page's mirror gives it (zarph-access.js): frames, shading and runs
    of blanks gone."""
    return ' '.join(re.sub('[\u2500-\u25ff\u2219\u00b7]', ' ', line).split())


def mirror_of_dump(dump):
    """The text mirror of the screen a headless dump shows."""
    lines = dump.split('\ntext\n', 1)[1].split('\nattributes\n', 1)[0].split('\n')
    return '\n'.join(s for s in map(spoken, lines) if any(c.isalnum() for c in s))


class Checks:
    def __init__(self):
        self.failed = []

    def check(self, name, passed, why=''):
        print(f'ok {name}' if passed else f'FAIL {name}: {why}', flush=True)
        if not passed:
            self.failed.append(name)
        return passed


MIRROR = "document.getElementById('zarph-mirror').textContent"


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def screen_box(page):
    return tuple(page.value("(() => { const r = document.getElementById('zarph-screen').getBoundingClientRect();"
                            " return [r.left, r.top, r.right, r.bottom]; })()"))


def keys_beside_screen(checks, page, name):
    screen = screen_box(page)
    keys = [node for node in page.accessible(role='button')]
    covered = [n['name']['value'] for n in keys if overlaps(page.box(n['backendDOMNodeId']), screen)]
    checks.check(f'{name}: no key covers the screen', not covered and len(keys) >= 10, f'covered by {covered}')
    ratio = (screen[2] - screen[0]) / (screen[3] - screen[1])
    checks.check(f'{name}: the screen is 4:3', abs(ratio - 4 / 3) < 0.01, f'{screen}')


# Counts what the page draws into its canvas from now on.
COUNT_DRAWS = """(() => {
  const c = document.getElementById('zarph-screen').getContext('2d'), draw = c.drawImage;
  window.zarphDraws = 0;
  c.drawImage = function (...a) { ++window.zarphDraws; return draw.apply(this, a); };
  return 0;
})()"""
# The cell the cursor element covers, and whether its blink runs; null when it is hidden.
CURSOR_CELL = """(() => {
  const c = document.getElementById('zarph-cursor'), r = c.getBoundingClientRect();
  const s = document.getElementById('zarph-screen').getBoundingClientRect();
  if (c.hidden) return null;
  const blinks = document.getAnimations().some((a) => a.effect && a.effect.target === c && a.playState === 'running');
  return [Math.floor((r.left + 1 - s.left) / (s.width / 80)), Math.floor((r.top + 1 - s.top) / (s.height / 25)), blinks];
})()"""


def cursor_blinks_alone(checks, page, where, cell):
    """The cursor blinks as an element over the canvas at `cell` (column, row from 0), and the
    canvas is not drawn again for it."""
    page.value(COUNT_DRAWS)
    time.sleep(1)  # four phases of the cursor
    at = page.value(CURSOR_CELL)
    checks.check(f'blink: at {where} the cursor blinks at {cell}', at == [cell[0], cell[1], True], f'{at}')
    checks.check(f'blink: at {where} the canvas is not drawn for it', page.value('window.zarphDraws') == 0,
                 f'{page.value("window.zarphDraws")} draws')


def touch_tour(checks, url, quit_dump, shots):
    page = ChromiumPage()
    try:
        page.phone()
        page.open(url)
        prompt = page.wait_for(f"{MIRROR}.includes('Select an output device')", INTRO_SECONDS)
        checks.check('touch: the device prompt shows', prompt)
        checks.check('touch: the page tells how to go on without a keyboard',
                     page.value("(h => !h.hidden && h.textContent.toLowerCase().includes('tap'))"
                                "(document.getElementById('zarph-letters-hint'))"))
        keys_beside_screen(checks, page, 'phone upright')
        cursor_blinks_alone(checks, page, 'the device prompt', (26, 4))
        page.save_screenshot(os.path.join(shots, 'phone-prompt.png'))
        checks.check('touch: a device key by name', page.tap('j'), 'no button "j"')
        menus = page.wait_for(f"{MIRROR}.includes('Articles') && {MIRROR}.includes('Quit')", INTRO_SECONDS)
        checks.check('touch: the intro leads to the menus', menus, page.value(MIRROR))
        for name in ('Right', 'Enter'):
            checks.check(f'touch: tap {name}', page.tap(name), f'no button "{name}"')
            time.sleep(0.3)
        opened = page.wait_for(f"document.title.includes({ARTICLE!r})", 10)
        checks.check('access: the title names the open article', opened and
                     page.value('document.title') == f'{BASE_TITLE} \u2014 {ARTICLE}', page.value('document.title'))
        checks.check('access: the mirror holds the article\'s first line', ARTICLE_FIRST_LINE in page.value(MIRROR),
                     page.value(MIRROR)[:300])
        canvas = page.accessible(role='image')
        checks.check('access: the canvas has a name', canvas and 'screen' in canvas[0]['name']['value'],
                     f'{canvas}')
        checks.check('access: the language is English', page.value('document.documentElement.lang') == 'en')
        checks.check('access: a link to the articles as text',
                     any(n['name']['value'] == 'Read the articles as text' for n in page.accessible(role='link')))
        checks.check('access: the mirror is announced politely',
                     page.value("document.getElementById('zarph-announce').getAttribute('aria-live')") == 'polite' and
                     ARTICLE in page.value("document.getElementById('zarph-announce').textContent"))
        page.save_screenshot(os.path.join(shots, 'phone-article.png'))

        left, top, right, bottom = screen_box(page)
        page.swipe((left + right) / 2, top + (bottom - top) * 0.8, top + (bottom - top) * 0.3)
        scrolled = page.wait_for(f"!{MIRROR}.includes({ARTICLE_FIRST_LINE!r})", 5)
        checks.check('touch: a swipe up scrolls the article on', scrolled, page.value(MIRROR)[:300])

        page.phone(844, 390)
        time.sleep(0.3)
        keys_beside_screen(checks, page, 'phone on its side')
        page.save_screenshot(os.path.join(shots, 'phone-landscape.png'))
        page.phone()

        for name in ('Esc', 'Left', 'Left'):
            page.tap(name)
            time.sleep(0.3)
        checks.check('access: the title follows back to the menus',
                     page.wait_for(f"document.title === {BASE_TITLE!r}", 5), page.value('document.title'))
        page.tap('Enter')
        ended = page.wait_for("document.body.dataset.zarphExit !== undefined", 20)
        checks.check('touch: Quit ends the magazine', ended and page.value('document.body.dataset.zarphExit') == '0')
        checks.check('touch: it ends on the headless host\'s logo', page.value(MIRROR) == quit_dump,
                     f'page:\n{page.value(MIRROR)}\nheadless:\n{quit_dump}')
        checks.check('end: the page says the magazine has ended',
                     page.value("!document.getElementById('zarph-ended').hidden && "
                                "document.getElementById('zarph-ended').textContent.includes('has ended')"))
        checks.check('end: it offers to read it again', page.button('Read it again') is not None)
        cursor_blinks_alone(checks, page, 'the end', (0, 22))
        page.save_screenshot(os.path.join(shots, 'phone-end.png'))
    finally:
        page.close()


# Keys the browser keeps, as DevTools sends them: (key, code, Windows key code, modifiers;
# 2 is Ctrl).
BROWSER_KEYS = [('F5', 'F5', 116, 0), ('r', 'KeyR', 82, 2), ('l', 'KeyL', 76, 2), ('=', 'Equal', 187, 2),
                ('-', 'Minus', 189, 2), ('0', 'Digit0', 48, 2), ('Tab', 'Tab', 9, 0)]
# The page's listener runs first (it is added before this one), so this sees what it did.
WATCH = ("window.zarphSeen = null; document.addEventListener('keydown', (e) => { window.zarphSeen = "
         "e.defaultPrevented; }, { once: true }); 0")


def desktop(checks, url, settings_headless, shots):
    page = ChromiumPage()
    try:
        page.tab('Emulation.setDeviceMetricsOverride', width=1024, height=768, deviceScaleFactor=1, mobile=False)
        page.open(url)
        checks.check('desktop: the device prompt shows',
                     page.wait_for(f"{MIRROR}.includes('Select an output device')", INTRO_SECONDS))
        size = page.value("(() => { const c = document.getElementById('zarph-screen'), r = c.getBoundingClientRect();"
                          " return [c.width, c.height, r.width, r.height, getComputedStyle(c).imageRendering]; })()")
        width, height, css_width, css_height, rendering = size
        checks.check('sharp: whole multiples in the canvas', width % 720 == 0 and height % 400 == 0 and
                     width >= css_width and height >= css_height and (width, height) != (720, 400), f'{size}')
        checks.check('sharp: one smooth step to 4:3', abs(css_width / css_height - 4 / 3) < 0.01 and
                     rendering == 'auto' and css_width > 900, f'{size}')
        checks.check('desktop: the on-screen keys are hidden with a keyboard',
                     page.value("getComputedStyle(document.getElementById('zarph-keys')).display") == 'none' and
                     page.button('Keys') is not None)

        for key, code, key_code, modifiers in BROWSER_KEYS:
            page.value(WATCH)
            page.press_key(key, code, '', key_code, modifiers)
            checks.check(f'keys: the browser keeps {"Ctrl+" if modifiers else ""}{key}',
                         page.value('window.zarphSeen') is False, f'{page.value("window.zarphSeen")}')
        page.value("document.getElementById('zarph-screen').focus()")  # back from where Tab took it
        page.value(WATCH)
        page.press_key('j', 'KeyJ', 'j', 74)
        checks.check('keys: the program\'s keys are the page\'s', page.value('window.zarphSeen') is True)

        checks.check('desktop: the menus', page.wait_for(f"{MIRROR}.includes('Articles')", INTRO_SECONDS))
        page.save_screenshot(os.path.join(shots, 'desktop-menu.png'))
        for key, code, key_code, text in [('ArrowLeft', 'ArrowLeft', 37, ''), ('ArrowLeft', 'ArrowLeft', 37, ''),
                                          ('ArrowDown', 'ArrowDown', 40, ''), ('Enter', 'Enter', 13, '\r')]:
            page.press_key(key, code, text, key_code)
            time.sleep(0.3)
        checks.check('desktop: the settings field', page.wait_for(f"{MIRROR}.includes('ANSi Display Speed:')", 5))
        page.press_key('Backspace', 'Backspace', '', 8, 2)
        field = settings_headless.split('\n')
        want = next(line for line in field if 'ANSi Display Speed:' in line)
        got = page.wait_for(f"{MIRROR}.split('\\n').includes({want!r})", 5)
        checks.check('keys: Ctrl+Backspace deletes a word as Ctrl+W', got,
                     f'want {want!r}; mirror:\n{page.value(MIRROR)}')
        # The keys shown on asking; the system's keyboard of a touch screen types into the
        # field behind their Type key.
        page.value("document.getElementById('zarph-keys-toggle').click()")
        checks.check('desktop: the Keys button shows the on-screen keys',
                     page.value("getComputedStyle(document.getElementById('zarph-keys')).display") != 'none')
        page.value("document.getElementById('zarph-type').click()")
        page.tab('Input.insertText', text='42')
        typed = page.wait_for(f"{MIRROR}.split('\\n').includes({want + ' 42'!r})", 5)
        checks.check('touch: the system keyboard types into a settings field', typed, page.value(MIRROR))
    finally:
        page.close()


def headless_mirror(zarph, issue, keys, work):
    dump = os.path.join(work, 'dump.txt')
    subprocess.run([zarph, '--headless', '--data', issue, '--keys', keys, '--dump', dump], capture_output=True)
    with open(dump, encoding='utf-8') as f:
        return mirror_of_dump(f.read())


def main():
    zarph, tool, sample = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    if headless_chromium.browser() is None:
        print('chromium is not installed: the page is not tested for every reader')
        return 1 if os.environ.get('ZARPH_REQUIRE_BROWSER_TESTS') == '1' else SKIP
    work = tempfile.mkdtemp(prefix='zarph-every-reader-')
    try:
        site = os.path.join(work, 'site')
        published = subprocess.run([tool, 'web', sample, site], capture_output=True, text=True)
        if published.returncode != 0:
            print(f'zarph-issue web failed: {published.stderr}')
            return 1
        quit_dump = headless_mirror(zarph, sample, 'j +5000 <Left> <Enter> +6000', work)
        settings = headless_mirror(zarph, sample, 'j +5000 <Left> <Left> <Down> <Enter> +1000 <C-W> +500', work)

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f'http://127.0.0.1:{server.server_address[1]}/index.html'
        checks = Checks()
        shot_dir = shots or os.path.join(work, 'shots')
        os.makedirs(shot_dir, exist_ok=True)
        try:
            touch_tour(checks, url, quit_dump, shot_dir)
            desktop(checks, url, settings, shot_dir)
        except RuntimeError as error:
            checks.check('the browser answers', False, str(error))
        finally:
            server.shutdown()
        if checks.failed:
            print(f'failed: {checks.failed}')
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
