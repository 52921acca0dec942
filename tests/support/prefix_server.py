#!/usr/bin/env python3
"""A static server as some hosts are: it serves a folder at a path of its own (/magazines/zarph),
gives the folder's index.html at that path without the trailing slash and without a redirect,
and answers 404 for everything else. Each request's path goes to --log, one a line.

usage: prefix_server.py --directory DIR --prefix /PATH [--log FILE]
Prints "Serving HTTP on 127.0.0.1 port N" once it listens, as Python's http.server does.
"""
import argparse
import http.server
import os
import sys
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--directory', required=True)
    parser.add_argument('--prefix', required=True)
    parser.add_argument('--log')
    options = parser.parse_args()
    prefix = options.prefix.rstrip('/')
    log = open(options.log, 'a', buffering=1) if options.log else None

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=options.directory, **kwargs)

        def translate_path(self, path):
            # Only the folder's own files, under the prefix; the folder itself is its index.
            path = urllib.parse.urlsplit(path).path
            if path == prefix or path == prefix + '/':
                return os.path.join(options.directory, 'index.html')
            if not path.startswith(prefix + '/'):
                return os.path.join(options.directory, '\0outside')  # never a file
            return super().translate_path(path[len(prefix):])

        def send_head(self):
            if log:
                log.write(self.path + '\n')
            return super().send_head()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    print(f'Serving HTTP on 127.0.0.1 port {server.server_address[1]}', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == '__main__':
    main()
