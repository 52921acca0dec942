"""One headless Chromium tab driven over its DevTools protocol on a pipe (no outside module):
navigate, evaluate, press keys, emulate a phone, tap buttons found by their accessible name,
swipe, read the accessibility tree and take screenshots."""
import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

import headless_chromium

# A reply that has not come in this long means the browser is stuck.
REPLY_TIMEOUT_SECONDS = 60


class ChromiumPage:
    def __init__(self, width=1024, height=768):
        self.profile = tempfile.mkdtemp(prefix='zarph-chromium-')
        to_child, self.out = os.pipe()
        self.inp, from_child = os.pipe()

        def descriptors():
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)

        self.process = subprocess.Popen(
            [headless_chromium.browser(), *headless_chromium.arguments(self.profile), '--remote-debugging-pipe',
             '--hide-scrollbars', f'--window-size={width},{height}', 'about:blank'],
            pass_fds=(3, 4), preexec_fn=descriptors, stderr=subprocess.DEVNULL)
        os.close(to_child)
        os.close(from_child)
        self.next_id = 0
        self.pending = b''
        target = self.call('Target.createTarget', url='about:blank')['targetId']
        self.session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        self.tab('Page.enable')

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + REPLY_TIMEOUT_SECONDS
        while True:
            while b'\0' not in self.pending:
                if not select.select([self.inp], [], [], max(0.0, deadline - time.monotonic()))[0]:
                    raise RuntimeError(f'Chromium did not answer {method}')
                chunk = os.read(self.inp, 1 << 20)
                if not chunk:
                    raise RuntimeError('Chromium ended')
                self.pending += chunk
            raw, self.pending = self.pending.split(b'\0', 1)
            reply = json.loads(raw)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f'{method}: {reply["error"]}')
                return reply.get('result', {})

    def tab(self, method, **params):
        return self.call(method, self.session, **params)

    def phone(self, width=390, height=844, scale=3):
        """A phone held upright (or on its side, width > height): its screen, touch and mobile
        layout."""
        self.tab('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=scale,
                 mobile=True)
        self.tab('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)

    def open(self, url):
        """Navigates to `url` and returns once its document is there (not about:blank's, nor one
        still being replaced), so that what is asked of it next is asked of that page."""
        self.tab('Page.navigate', url='about:blank')
        self.tab('Page.navigate', url=url)
        deadline = time.monotonic() + REPLY_TIMEOUT_SECONDS
        while time.monotonic() < deadline:
            if self.value("location.href !== 'about:blank' && document.readyState !== 'loading'"):
                return
            time.sleep(0.02)
        raise RuntimeError(f'{url}: the page did not load in {REPLY_TIMEOUT_SECONDS} s')

    def value(self, expression):
        result = self.tab('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result.get('result', {}).get('value')

    def wait_for(self, expression, seconds=20):
        """The first true value of `expression` within `seconds`, polled; None when it never came."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            got = self.value(expression)
            if got:
                return got
            time.sleep(0.05)
        return None

    def press(self, key, code, text='', key_code=0, modifiers=0):
        """A key pressed and let go; returns whether the page prevented the key down's default."""
        down = self.tab('Input.dispatchKeyEvent', type='keyDown' if text else 'rawKeyDown', key=key, code=code,
                        text=text, windowsVirtualKeyCode=key_code, modifiers=modifiers)
        self.tab('Input.dispatchKeyEvent', type='keyUp', key=key, code=code, windowsVirtualKeyCode=key_code,
                 modifiers=modifiers)
        return down

    def document_node(self):
        return self.tab('DOM.getDocument', depth=0)['root']['nodeId']

    def accessible(self, name=None, role=None):
        """The accessibility tree's nodes of `name` and `role`, ignored ones left out."""
        params = {'nodeId': self.document_node()}
        if name is not None:
            params['accessibleName'] = name
        if role is not None:
            params['role'] = role
        return [node for node in self.tab('Accessibility.queryAXTree', **params)['nodes'] if not node.get('ignored')]

    def box(self, backend_node):
        """The border box of a node: (left, top, right, bottom) in CSS pixels."""
        quad = self.tab('DOM.getBoxModel', backendNodeId=backend_node)['model']['border']
        return min(quad[0::2]), min(quad[1::2]), max(quad[0::2]), max(quad[1::2])

    def button(self, name):
        """The box of the button whose accessible name is `name`; None when there is none."""
        found = self.accessible(name, 'button')
        return self.box(found[0]['backendDOMNodeId']) if found else None

    def tap(self, name):
        """Taps the button of that accessible name in its middle; False when there is none."""
        box = self.button(name)
        if box is None:
            return False
        x, y = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
        self.tab('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
        self.tab('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
        return True

    def swipe(self, x, from_y, to_y, steps=12):
        self.tab('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': from_y}])
        for step in range(1, steps + 1):
            y = from_y + (to_y - from_y) * step / steps
            self.tab('Input.dispatchTouchEvent', type='touchMove', touchPoints=[{'x': x, 'y': y}])
        self.tab('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def screenshot(self, path):
        with open(path, 'wb') as f:
            f.write(base64.b64decode(self.tab('Page.captureScreenshot', format='png')['data']))

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.out)
        os.close(self.inp)
        shutil.rmtree(self.profile, ignore_errors=True)
