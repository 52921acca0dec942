"""The page in a browser engine, as the tests and benchmarks drive it: Chromium over its DevTools
protocol (on a pipe), Firefox ESR over WebDriver BiDi (a websocket), WebKitGTK's MiniBrowser
over classic WebDriver (HTTP) on a private X server. Python's standard library only.

Each browser gets a fresh profile in a temporary folder and its own process group; close()
(also on SIGTERM, SIGINT, SIGHUP, or when the process that started this one dies) kills every
process of it, the X server too, and removes the folder.

    with launch('firefox') as browser:
        browser.open(url)
        browser.wait_for("document.body.dataset.zarphExit", 60)
        html = browser.value('document.documentElement.outerHTML')

As a program, for the C++ tests (one browser a call; the status is 0 when it went well, and
otherwise what went wrong is on standard error):
    browser_engines.py ENGINE document URL
        the page's document once the program on it ended (data-zarph-exit on its body)
    browser_engines.py ENGINE screenshot URL WIDTH HEIGHT OUT.png
        the viewport of WIDTH x HEIGHT CSS pixels (one device pixel each) once the program ended
    browser_engines.py ENGINE canvas URL OUT.png
        the page's canvas as its own pixels (toDataURL) once the program ended
    browser_engines.py ENGINE missing
        what is not installed for ENGINE, or nothing
ENGINE is chromium, firefox or webkit.
"""
import base64
import contextlib
import ctypes
import glob
import hashlib
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_chromium  # noqa: E402

ENGINES = ('chromium', 'firefox', 'webkit')
# Names as the tests and figures print them.
TITLES = {'chromium': 'Chromium', 'firefox': 'Firefox ESR', 'webkit': 'WebKitGTK'}
FIREFOX = 'firefox-esr'
WEBKIT_DRIVER = 'WebKitWebDriver'
# Debian puts it in the architecture's library folder, off PATH.
MINIBROWSER = next(iter(sorted(glob.glob('/usr/lib/*/webkit2gtk-4.1/MiniBrowser'))), '')
# The screen of the private X server WebKit draws on: room for a window of the page's size.
X_SCREEN = '1280x800x24'
# Waits: a browser's start and its answer to one command, and the page's run to its end.
START_SECONDS = 30
COMMAND_SECONDS = 30
RUN_SECONDS = 90
POLL_SECONDS = 0.02
# prctl(2): a signal for this process when the one that started it ends.
PR_SET_PDEATHSIG = 1
# WebDriver's code points for keys that type no character.
WEBDRIVER_KEYS = {'Enter': '\ue007', 'Escape': '\ue00c', 'ArrowLeft': '\ue012', 'ArrowUp': '\ue013',
                  'ArrowRight': '\ue014', 'ArrowDown': '\ue015', 'PageUp': '\ue00e', 'PageDown': '\ue00f'}
# Chromium's key events want the code, the text and the Windows key code as well.
CHROMIUM_KEYS = {'Enter': ('Enter', '\r', 13), 'Escape': ('Escape', '', 27), 'ArrowLeft': ('ArrowLeft', '', 37),
                 'ArrowUp': ('ArrowUp', '', 38), 'ArrowRight': ('ArrowRight', '', 39),
                 'ArrowDown': ('ArrowDown', '', 40), 'PageUp': ('PageUp', '', 33), 'PageDown': ('PageDown', '', 34)}


class BrowserError(Exception):
    """The browser did not start, or did not answer as it should."""


def missing(engine):
    """What is not installed for `engine`, as a sentence with the package to install; None
    when nothing is missing."""
    if engine == 'chromium':
        if headless_chromium.browser():
            return None
        return 'Chromium is not installed: apt install chromium (or name one in ZARPH_CHROMIUM)'
    if engine == 'firefox':
        return None if shutil.which(FIREFOX) else 'Firefox ESR is not installed: apt install firefox-esr'
    if engine == 'webkit':
        if not shutil.which(WEBKIT_DRIVER) or not os.access(MINIBROWSER, os.X_OK):
            return 'WebKitGTK\'s WebDriver is not installed: apt install webkit2gtk-driver'
        return None if shutil.which('Xvfb') else 'Xvfb (for WebKitGTK) is not installed: apt install xvfb'
    raise ValueError(f'no engine named {engine!r} (one of {", ".join(ENGINES)})')


def die_with_parent(kill_signal=signal.SIGTERM):
    """Has the kernel send `kill_signal` to this process when its parent ends."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(kill_signal), 0, 0, 0)
    except (OSError, AttributeError):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_until(what, seconds, check):
    """Calls `check` every POLL_SECONDS until it gives something true, which it returns."""
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise BrowserError(f'{what}: nothing after {seconds:g} s')
        time.sleep(POLL_SECONDS)


def in_async(expression):
    """A script giving the JSON of `expression`'s value, promises awaited."""
    return f'(async () => JSON.stringify(await ({expression})))()'


class Browser:
    """What every engine offers; the engines below fill it in."""
    name = ''

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix=f'zarph-{self.name}-')
        self.groups = []  # the leaders of the process groups started, each killed at close()
        self.launched_at = time.time()

    def start(self, args, before=None, **options):
        """Starts a program in a process group of its own, its output in the folder; `before`
        runs in the child first."""
        log = open(os.path.join(self.folder, f'{os.path.basename(args[0])}.log'), 'ab')

        def child():
            if before:
                before()
            os.setsid()
            die_with_parent(signal.SIGKILL)

        try:
            process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=child,
                                       **options)
        finally:
            log.close()
        self.groups.append(process)
        return process

    def said(self):
        """The last lines the programs started wrote, for an error message."""
        lines = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith('.log'):
                with open(os.path.join(self.folder, name), errors='replace') as f:
                    lines += [f'{name}: {line.rstrip()}' for line in f.readlines()[-8:]]
        return '\n'.join(lines)

    def close(self):
        for process in reversed(self.groups):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        # The groups' other processes die a moment later (and Chromium's go on writing into
        # its profile until then): the folder goes once they have.
        try:
            wait_until('the browser\'s processes ending', COMMAND_SECONDS,
                       lambda: not any(alive(pid) for pid in self.processes()))
        except BrowserError:
            pass
        self.groups = []
        shutil.rmtree(self.folder, ignore_errors=True)

    @contextlib.contextmanager
    def starting(self):
        """Around an engine's start: on a failure the browser is closed, and an error of its
        own carries the last words of what was started."""
        try:
            yield
        except BrowserError as error:
            said = self.said()
            self.close()
            raise BrowserError(f'{error}\nwhat the browser said last:\n{said}') from None
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def wait_for(self, expression, seconds):
        """`expression`'s value once it is true, asked every POLL_SECONDS."""
        return wait_until(f'waiting in {TITLES[self.name]} for {expression}', seconds,
                          lambda: self.value(expression))

    def open(self, url):
        """Loads `url` afresh (through about:blank, since a change of the fragment alone does not
        load a page again)."""
        self.navigate('about:blank')
        self.navigate(url)

    def canvas_png(self):
        """The page's canvas as a PNG of its own pixels."""
        data = self.value("document.getElementById('zarph-screen').toDataURL('image/png')")
        return base64.b64decode(data.split(',', 1)[1])

    def press(self, key):
        """A key pressed and let go, by its KeyboardEvent.key: a letter, or Enter, Escape,
        ArrowLeft and the like."""
        raise NotImplementedError

    def processes(self):
        """The process ids of the browser's processes (those of its process groups)."""
        groups = {p.pid for p in self.groups}
        found = []
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                if int(stat_fields(pid)[2]) in groups:
                    found.append(int(pid))
            except (OSError, IndexError):
                pass
        return found

    def tab_processes(self):
        """The browser's processes that run pages (Chromium's renderers but its own UI's,
        Firefox's content processes, WebKit's web processes)."""
        tabs = []
        for pid in self.processes():
            try:
                # Chromium's and Firefox's children write their whole command line over argv[0].
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    words = f.read().decode(errors='replace').replace('\0', ' ').split()
                if self.is_tab(words):
                    tabs.append(pid)
            except OSError:
                pass
        return tabs

    def tab_process(self):
        """The process that runs the page: of those of its kind, the one that used the most CPU."""
        return max(self.tab_processes(), key=lambda pid: cpu_ticks([pid]), default=None)


def alive(pid):
    """Whether the process is there and not yet a zombie."""
    try:
        return stat_fields(pid)[0] != 'Z'
    except (OSError, IndexError):
        return False


def stat_fields(pid):
    """/proc/PID/stat's fields after the command's name: state first, then ppid, pgrp, …"""
    with open(f'/proc/{pid}/stat') as f:
        return f.read().rsplit(')', 1)[1].split()


def cpu_ticks(pids):
    """The CPU time, user and system, the processes used so far, in clock ticks."""
    total = 0
    for pid in pids:
        try:
            fields = stat_fields(pid)
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError):
            pass
    return total


def memory_kib(pid):
    """(RSS, its own, PSS) of a process in KiB. RSS counts whole the pages of the files it maps
    (a browser's program and libraries, shared with its other processes); its own is RSS
    without them (RssAnon + RssShmem), what it allocated; PSS shares the shared pages out."""
    with open(f'/proc/{pid}/status') as f:
        status = {line.split(':')[0]: line.split()[1:] for line in f}
    with open(f'/proc/{pid}/smaps_rollup') as f:
        pss = next((int(line.split()[1]) for line in f if line.startswith('Pss:')), 0)

    def kib(name):
        return int(status[name][0]) if status.get(name) else 0
    return kib('VmRSS'), kib('RssAnon') + kib('RssShmem'), pss



class Chromium(Browser):
    """Headless Chromium, driven over --remote-debugging-pipe (commands on its fd 3, answers on
    its fd 4, each a JSON object ended by a NUL byte)."""
    name = 'chromium'

    def __init__(self, width, height):
        super().__init__()
        to_child, self.out = os.pipe()
        self.inp, from_child = os.pipe()

        def descriptors():
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)

        with self.starting():
            self.start([headless_chromium.browser(), *headless_chromium.arguments(self.folder),
                        '--remote-debugging-pipe', '--hide-scrollbars', f'--window-size={width},{height}',
                        'about:blank'], descriptors, pass_fds=(3, 4))
            os.close(to_child)
            os.close(from_child)
            self.next_id = 0
            self.pending = b''
            target = self.call('Target.createTarget', url='about:blank')['targetId']
            self.session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
            self.tab('Page.enable')
            self.tab('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=1,
                     mobile=False)

    def close(self):
        for pipe in ('out', 'inp'):
            if hasattr(self, pipe):
                os.close(getattr(self, pipe))
                delattr(self, pipe)
        super().close()

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + COMMAND_SECONDS
        while True:
            while b'\0' not in self.pending:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.inp], [], [], left)[0]:
                    raise BrowserError(f'Chromium did not answer {method} in {COMMAND_SECONDS} s')
                chunk = os.read(self.inp, 1 << 20)
                if not chunk:
                    raise BrowserError(f'Chromium closed its pipe; it said:\n{self.said()}')
                self.pending += chunk
            raw, self.pending = self.pending.split(b'\0', 1)
            reply = json.loads(raw)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise BrowserError(f'Chromium refused {method}: {reply["error"]}')
                return reply.get('result', {})

    def tab(self, method, **params):
        return self.call(method, self.session, **params)

    def navigate(self, url):
        self.tab('Page.navigate', url=url)

    def value(self, expression):
        result = self.tab('Runtime.evaluate', expression=in_async(expression), returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise BrowserError(f'Chromium: {expression}: {result["exceptionDetails"].get("text")}')
        text = result.get('result', {}).get('value')
        return None if text is None else json.loads(text)

    def screenshot(self):
        return base64.b64decode(self.tab('Page.captureScreenshot', format='png')['data'])

    def press(self, key):
        code, text, key_code = CHROMIUM_KEYS[key] if key in CHROMIUM_KEYS else ('Key' + key.upper(), key,
                                                                                ord(key.upper()))
        for kind in ('keyDown', 'keyUp'):
            self.tab('Input.dispatchKeyEvent', type=kind, key=key, code=code,
                     text=text if kind == 'keyDown' else '', windowsVirtualKeyCode=key_code)

    @staticmethod
    def is_tab(words):
        return '--type=renderer' in words and not any(w.startswith('--top-chrome-webui') for w in words)


class WebSocket:
    """A websocket client (RFC 6455) for text messages, enough for a browser on the loopback
    address."""
    # The handshake's answer is the key with this appended, hashed (RFC 6455, 1.3).
    ACCEPT_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11'
    TEXT, CLOSE, PING, PONG = 0x1, 0x8, 0x9, 0xA

    def __init__(self, port, path):
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=COMMAND_SECONDS)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n'
                           f'Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n')
                          .encode())
        self.buffer = b''
        while b'\r\n\r\n' not in self.buffer:
            self.fill(time.monotonic() + COMMAND_SECONDS)
        head, self.buffer = self.buffer.split(b'\r\n\r\n', 1)
        accept = base64.b64encode(hashlib.sha1((key + self.ACCEPT_GUID).encode()).digest()).decode()
        if not head.startswith(b'HTTP/1.1 101') or accept.encode() not in head:
            raise BrowserError(f'the websocket was refused: {head.decode(errors="replace")}')

    def fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise BrowserError(f'no answer on the websocket in {COMMAND_SECONDS} s')
        self.sock.settimeout(left)
        try:
            chunk = self.sock.recv(1 << 20)
        except socket.timeout:
            raise BrowserError(f'no answer on the websocket in {COMMAND_SECONDS} s') from None
        if not chunk:
            raise BrowserError('the browser closed the websocket')
        self.buffer += chunk

    def take(self, count, deadline):
        while len(self.buffer) < count:
            self.fill(deadline)
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def send(self, text, opcode=TEXT):
        payload = text.encode() if isinstance(text, str) else text
        length = len(payload)
        if length < 126:
            header = struct.pack('!BB', 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            header = struct.pack('!BBH', 0x80 | opcode, 0x80 | 126, length)
        else:
            header = struct.pack('!BBQ', 0x80 | opcode, 0x80 | 127, length)
        mask = os.urandom(4)  # a client masks what it sends
        repeated = (mask * (length // 4 + 1))[:length]
        masked = (int.from_bytes(payload, 'little') ^ int.from_bytes(repeated, 'little')).to_bytes(length, 'little')
        self.sock.sendall(header + mask + masked)

    def receive(self):
        """The next text message, its fragments joined."""
        deadline = time.monotonic() + COMMAND_SECONDS
        message = b''
        while True:
            first, second = self.take(2, deadline)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack('!H', self.take(2, deadline))[0]
            elif length == 127:
                length = struct.unpack('!Q', self.take(8, deadline))[0]
            mask = self.take(4, deadline) if second & 0x80 else None
            payload = self.take(length, deadline)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == self.CLOSE:
                raise BrowserError('the browser closed the websocket')
            if opcode == self.PING:
                self.send(payload, self.PONG)
            elif opcode != self.PONG:
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


class Firefox(Browser):
    """Headless Firefox ESR, driven over WebDriver BiDi."""
    name = 'firefox'
    # A quiet start on a closed network (beside the preferences its remote agent sets itself),
    # and no spare content process started ahead, so that the tab's process is the page's.
    PREFERENCES = {
        'dom.ipc.processPrelaunch.enabled': False,
        'browser.shell.checkDefaultBrowser': False,
        'datareporting.policy.dataSubmissionEnabled': False,
        'toolkit.telemetry.reportingpolicy.firstRun': False,
        'network.captive-portal-service.enabled': False,
        'network.connectivity-service.enabled': False,
        'media.autoplay.default': 0,
    }

    def __init__(self, width, height):
        super().__init__()
        profile = os.path.join(self.folder, 'profile')
        os.mkdir(profile)
        with open(os.path.join(profile, 'user.js'), 'w') as f:
            for name, value in self.PREFERENCES.items():
                f.write(f'user_pref({json.dumps(name)}, {json.dumps(value)});\n')
        self.next_id = 0
        self.socket = None
        with self.starting():
            self.start([shutil.which(FIREFOX), '--headless', '--remote-debugging-port=0', '--profile', profile,
                        f'--window-size={width},{height}', 'about:blank'],
                       env={**os.environ, 'MOZ_CRASHREPORTER_DISABLE': '1', 'HOME': self.folder})
            # The remote agent writes the port it took into the profile.
            server_file = os.path.join(profile, 'WebDriverBiDiServer.json')
            port = wait_until(f'Firefox ESR starting (its remote agent); it said:\n{self.said()}', START_SECONDS,
                              lambda: self.server_port(server_file))
            self.socket = WebSocket(port, '/session')
            self.call('session.new', capabilities={})
            self.context = self.call('browsingContext.getTree')['contexts'][0]['context']
            self.call('browsingContext.setViewport', context=self.context, viewport={'width': width, 'height': height},
                      devicePixelRatio=1)

    @staticmethod
    def server_port(path):
        try:
            with open(path) as f:
                return json.load(f)['ws_port']
        except (OSError, ValueError, KeyError):
            return None

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            reply = json.loads(self.socket.receive())
            if reply.get('id') == self.next_id:
                if reply.get('type') == 'error':
                    raise BrowserError(f'Firefox ESR refused {method}: {reply.get("error")}: {reply.get("message")}')
                return reply.get('result', {})

    def close(self):
        if self.socket:
            self.socket.close()
            self.socket = None
        super().close()

    def navigate(self, url):
        self.call('browsingContext.navigate', context=self.context, url=url, wait='none')

    def value(self, expression):
        result = self.call('script.evaluate', expression=in_async(expression), target={'context': self.context},
                           awaitPromise=True, resultOwnership='none')
        if result.get('type') == 'exception':
            raise BrowserError(f'Firefox ESR: {expression}: {result["exceptionDetails"].get("text")}')
        text = result['result'].get('value')
        return None if text is None else json.loads(text)

    def screenshot(self):
        return base64.b64decode(self.call('browsingContext.captureScreenshot', context=self.context,
                                          origin='viewport')['data'])

    def press(self, key):
        value = WEBDRIVER_KEYS.get(key, key)
        self.call('input.performActions', context=self.context, actions=[
            {'type': 'key', 'id': 'keyboard', 'actions': [{'type': 'keyDown', 'value': value},
                                                          {'type': 'keyUp', 'value': value}]}])

    @staticmethod
    def is_tab(words):
        return '-contentproc' in words and words[-1] == 'tab'


class WebKit(Browser):
    """WebKitGTK's MiniBrowser on a private X server (it has no headless mode), driven over
    classic WebDriver by WebKitWebDriver."""
    name = 'webkit'

    def __init__(self, width, height):
        super().__init__()
        self.session = None
        with self.starting():
            # Xvfb takes the first free display and writes its number on the descriptor given;
            # it would write it again when its last client leaves and it resets, and end there,
            # since the descriptor is closed by then: no reset.
            read_end, write_end = os.pipe()
            self.start(['Xvfb', '-displayfd', str(write_end), '-screen', '0', X_SCREEN, '-nolisten', 'tcp', '-noreset'],
                       pass_fds=(write_end,))
            os.close(write_end)
            # The number and its newline come in two writes, and the second fails (ending Xvfb)
            # if this end is closed before it.
            said = b''
            deadline = time.monotonic() + START_SECONDS
            while not said.endswith(b'\n') and \
                    select.select([read_end], [], [], max(0, deadline - time.monotonic()))[0]:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                said += chunk
            os.close(read_end)
            display = said.decode().strip()
            if not display.isdigit():
                raise BrowserError(f'Xvfb did not start; it said:\n{self.said()}')
            port = free_port()
            self.base = f'http://127.0.0.1:{port}'
            # Its caches and data in the folder rather than the user's own.
            home = {name: os.path.join(self.folder, name.lower()) for name in
                    ('XDG_CACHE_HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME')}
            self.start([shutil.which(WEBKIT_DRIVER), f'--port={port}'],
                       env={**os.environ, **home, 'DISPLAY': ':' + display, 'HOME': self.folder})
            wait_until(f'WebKitWebDriver starting; it said:\n{self.said()}', START_SECONDS, self.ready)
            self.session = self.call('POST', '/session', {'capabilities': {'alwaysMatch': {
                'webkitgtk:browserOptions': {'binary': MINIBROWSER, 'args': ['--automation']}}}})['sessionId']
            self.size_viewport(width, height)

    def size_viewport(self, width, height):
        """Sizes the window so that its viewport is `width` x `height`: a window's size counts
        MiniBrowser's toolbar in, and a resize takes effect a little later."""
        rect = f'/session/{self.session}/window/rect'
        asked = {}

        def sized():
            outer_width, outer_height, inner_width, inner_height = self.value(
                '[outerWidth, outerHeight, innerWidth, innerHeight]')
            if (inner_width, inner_height) == (width, height):
                return True
            wanted = {'width': width + outer_width - inner_width, 'height': height + outer_height - inner_height}
            if wanted != asked:
                asked.update(wanted)
                self.call('POST', rect, wanted)
            return False

        wait_until(f'WebKit giving a viewport of {width} x {height}', START_SECONDS, sized)

    def ready(self):
        try:
            with urllib.request.urlopen(self.base + '/status', timeout=1) as reply:
                return json.load(reply)['value'].get('ready')
        except (OSError, ValueError, KeyError):
            return False

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=COMMAND_SECONDS) as reply:
                return json.load(reply)['value']
        except urllib.error.HTTPError as error:
            try:
                said = json.load(error)['value']
                said = f'{said.get("error")}: {said.get("message")}'
            except (ValueError, KeyError, AttributeError):
                said = str(error)
            raise BrowserError(f'WebKitWebDriver refused {method} {path}: {said}') from None
        except (OSError, ValueError) as error:
            raise BrowserError(f'WebKitWebDriver did not answer {method} {path}: {error}') from None

    def close(self):
        if self.session:
            try:
                self.call('DELETE', f'/session/{self.session}')
            except BrowserError:
                pass
            self.session = None
        super().close()

    def navigate(self, url):
        self.call('POST', f'/session/{self.session}/url', {'url': url})

    def value(self, expression):
        text = self.call('POST', f'/session/{self.session}/execute/sync',
                         {'script': f'return {in_async(expression)};', 'args': []})
        return None if text is None else json.loads(text)

    def screenshot(self):
        return base64.b64decode(self.call('GET', f'/session/{self.session}/screenshot'))

    def press(self, key):
        value = WEBDRIVER_KEYS.get(key, key)
        self.call('POST', f'/session/{self.session}/actions', {'actions': [
            {'type': 'key', 'id': 'keyboard', 'actions': [{'type': 'keyDown', 'value': value},
                                                          {'type': 'keyUp', 'value': value}]}]})

    @staticmethod
    def is_tab(words):
        return words[0].endswith('WebKitWebProcess')


def launch(engine, width=960, height=720):
    """A browser of `engine` with one tab whose viewport is `width` x `height` CSS pixels."""
    reason = missing(engine)
    if reason:
        raise BrowserError(reason)
    return {'chromium': Chromium, 'firefox': Firefox, 'webkit': WebKit}[engine](width, height)


# The page's program has ended: its exit status is on the body.
PAGE_ENDED = 'document.body && document.body.dataset.zarphExit !== undefined'
# A promise kept once the browser has painted what the page drew, or after a second at most.
PAINTED = ('Promise.race([new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))),'
           ' new Promise((r) => setTimeout(() => r(false), 1000))])')


def stop(signum, frame):
    raise SystemExit(f'browser_engines: stopped by signal {signum}')


def main(argv):
    # A test that fails or times out takes its browser with it.
    die_with_parent()
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(signum, stop)
    signal.alarm(START_SECONDS + RUN_SECONDS + COMMAND_SECONDS)
    usage = __doc__[__doc__.index('As a program'):]
    if len(argv) == 2 and argv[0] in ENGINES and argv[1] == 'missing':
        print(missing(argv[0]) or '')
        return
    if len(argv) < 3 or argv[0] not in ENGINES or argv[1] not in ('document', 'screenshot', 'canvas'):
        sys.exit('usage:\n' + usage)
    engine, command, url, *rest = argv
    if (command == 'screenshot' and len(rest) != 3) or (command == 'canvas' and len(rest) != 1) or \
            (command == 'document' and rest):
        sys.exit('usage:\n' + usage)
    width, height = (int(rest[0]), int(rest[1])) if command == 'screenshot' else (960, 720)
    try:
        with launch(engine, width, height) as browser:
            try:
                browser.open(url)
                browser.wait_for(PAGE_ENDED, RUN_SECONDS)
                if command != 'document':
                    # The last frame is on the canvas, but an engine may not have painted it yet
                    # (WebKitGTK's, through its X server): two animation frames later it has.
                    browser.value(PAINTED)
                if command == 'document':
                    sys.stdout.write(browser.value('document.documentElement.outerHTML'))
                else:
                    with open(rest[-1], 'wb') as f:
                        f.write(browser.screenshot() if command == 'screenshot' else browser.canvas_png())
            except BrowserError as error:
                raise BrowserError(f'{error}\nwhat the browser said last:\n{browser.said()}') from None
    except BrowserError as error:
        sys.exit(f'{TITLES[engine]}: {error}')


if __name__ == '__main__':
    main(sys.argv[1:])
