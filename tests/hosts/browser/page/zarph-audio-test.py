#!/usr/bin/env python3
"""The page's mixer, zarph-audio.js, in headless Chromium against the stems of the sample issue,
published in pieces.

  zarph-audio-test.py ZARPH_ISSUE SAMPLE_ISSUE SOURCE_DIR

Publishes the sample issue with zarph-issue web, with zarph-audio-test.html as the page's
index.html beside the real zarph-audio.js, serves the folder on 127.0.0.1, and opens it in
Chromium. The page posts its checks back to this server ("ok NAME" or "FAIL NAME: why", one a
line, then "done"). Exits 0 when every check passed, 1 when one failed or the page did not
finish, and 77 (the test's skip status) when Chromium is not installed.

The page decodes and renders on offline audio contexts, whose work runs on the audio thread:
Chromium's virtual time does not wait for it, so --virtual-time-budget with --dump-dom would
dump the page before its checks end. The page posts its results instead.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import headless_chromium  # noqa: E402

SKIP = 77
PAGE_TIMEOUT_SECONDS = 120  # the checks take a few seconds; a page that hangs fails
# Every check the page makes; each must be there and ok.
CHECKS = [
    "decode channel 1", "decode channel 2", "decode channel 3", "decode channel 4", "four stems", "in pieces", "mix, volumes and loop", "few pieces held", "decoded into the page's buffers", "stop", "loud enough to tell",
    "broken stems are silent", "one warning each", "no music (null)", "no music (not loaded)", "tone",
    "tone off", "no unhandled rejection",
]


def main():
    tool, sample, source = sys.argv[1:4]
    browser = headless_chromium.browser()
    if browser is None:
        print("chromium is not installed: the page's mixer is not tested")
        # ./test installs Chromium and says so: there, a browser missing is a failure.
        return 1 if os.environ.get("ZARPH_REQUIRE_BROWSER_TESTS") == "1" else SKIP
    work = tempfile.mkdtemp(prefix="zarph-audio-test-")
    try:
        return run(tool, sample, source, browser, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(tool, sample, source, browser, work):
    page = os.path.join(work, "page")
    os.mkdir(page)
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy(os.path.join(here, "zarph-audio-test.html"), os.path.join(page, "index.html"))
    modules = os.path.join(source, "src/hosts/browser/page")
    shutil.copy(os.path.join(modules, "zarph-audio.js"), page)
    # The rest of the page, which web copies but this test does not load.
    others = [name for name in os.listdir(modules) if name.endswith(".js") and name != "zarph-audio.js"]
    for unused in others + ["zarph.wasm"]:
        with open(os.path.join(page, unused), "w") as f:
            f.write("not used by this test\n")
    site = os.path.join(work, "site")
    published = subprocess.run([tool, "web", sample, site, "--page", page], capture_output=True, text=True)
    if published.returncode != 0:
        print(f"zarph-issue web failed: {published.stderr}")
        return 1

    results = []
    arrived = threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            results.append(self.rfile.read(length).decode("utf-8", "replace"))
            self.send_response(204)
            self.end_headers()
            arrived.set()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    flags = headless_chromium.arguments(os.path.join(work, "profile"))
    with open(os.path.join(work, "chromium.log"), "w") as log:
        chromium = subprocess.Popen([browser, *flags, url], stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
    try:
        finished = wait_for_results(arrived, chromium)
    finally:
        chromium.terminate()
        try:
            chromium.wait(10)
        except subprocess.TimeoutExpired:
            chromium.kill()
            chromium.wait()
        server.shutdown()
    if not finished:
        with open(os.path.join(work, "chromium.log"), errors="replace") as log:
            said = log.read()[-2000:]
        if chromium.returncode is not None and chromium.returncode != -15:
            print(f"Chromium ended (status {chromium.returncode}) before the page posted results; it said:\n{said}")
        else:
            print(f"the page posted no results in {PAGE_TIMEOUT_SECONDS} s; Chromium said:\n{said}")
        return 1

    lines = results[0].splitlines()
    print("\n".join(lines))
    passed = {line[3:] for line in lines if line.startswith("ok ")}
    missing = [name for name in CHECKS if name not in passed]
    failed = [line for line in lines if line.startswith("FAIL")]
    if "done" not in lines or missing or failed:
        print(f"failed: {failed}; not passed: {missing}")
        return 1
    return 0


def wait_for_results(arrived, chromium):
    """Whether the page posted its results in time; a Chromium that ended first (its sandbox
    would not start, say) ends the wait at once."""
    deadline = time.monotonic() + PAGE_TIMEOUT_SECONDS
    while time.monotonic() < deadline:
        if arrived.wait(0.5):
            return True
        if chromium.poll() is not None:
            return arrived.is_set()
    return False


if __name__ == "__main__":
    sys.exit(main())
