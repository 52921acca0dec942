#!/usr/bin/env python3
"""Whether a page that zarph-issue writes is well-formed and holds only its own markup.

  check-html.py PAGE

Parses PAGE with Python's own HTML parser and prints one line for each fault: an element
closed out of order or never, an end tag without its start, a script or an event handler,
and text that holds a control character (but the line feed) or a directional formatting
character. Exits 0 when it found none, 1 otherwise.
"""
import sys
from html.parser import HTMLParser

# The elements that have no end tag.
VOID = {'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr'}
# Embeddings, overrides and isolates: they reorder the text around them.
DIRECTIONAL = set(range(0x202A, 0x202F)) | set(range(0x2066, 0x206A))


def unsafe(c):
    code = ord(c)
    return (code < 0x20 and c != '\n') or 0x7F <= code <= 0x9F or code in DIRECTIONAL


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []

    def fault(self, what):
        line, column = self.getpos()
        self.faults.append(f'{line}:{column + 1}: {what}')

    def handle_starttag(self, tag, attrs):
        if tag == 'script':
            self.fault('a script')
        for name, value in attrs:
            if name.startswith('on'):
                self.fault(f'an event handler, {name}')
            if value is not None and any(unsafe(c) for c in value):
                self.fault(f'a control or directional character in {name}')
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.fault(f'</{tag}> closes {"<" + self.open[-1] + ">" if self.open else "nothing"}')
            return
        self.open.pop()

    def handle_data(self, data):
        for c in data:
            if unsafe(c):
                self.fault(f'U+{ord(c):04X} in the text')


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    with open(sys.argv[1], encoding='utf-8', errors='strict') as page:
        text = page.read()
    checker = Checker()
    checker.feed(text)
    checker.close()
    for tag in checker.open:
        checker.faults.append(f'<{tag}> is never closed')
    for fault in checker.faults:
        print(fault)
    return 1 if checker.faults else 0


if __name__ == '__main__':
    sys.exit(main())
