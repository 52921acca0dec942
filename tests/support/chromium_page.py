"""One headless Chromium tab driven over its DevTools protocol on a pipe (no outside module),
as browser_engines.Chromium starts and speaks to it: navigate, evaluate, press keys with their
modifiers (press_key), emulate a phone, tap buttons found by their accessible name, swipe, read the
accessibility tree and take screenshots."""
import time

import browser_engines

# A page that has not loaded in this long means the browser is stuck.
REPLY_TIMEOUT_SECONDS = 60


class ChromiumPage(browser_engines.Chromium):
    """Its values are what the expression gives, not JSON (see value)."""

    def __init__(self, width=1024, height=768):
        super().__init__(width, height)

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
        try:
            return super().wait_for(expression, seconds)
        except browser_engines.BrowserError:
            return None

    def press_key(self, key, code, text='', key_code=0, modifiers=0):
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

    def save_screenshot(self, path):
        with open(path, 'wb') as f:
            f.write(self.screenshot())

