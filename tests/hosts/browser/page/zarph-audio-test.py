#!/usr/bin/env python3
"""The page's mixer, zarph-audio.js, in a browser engine against the stems of the sample issue,
published in pieces.

  zarph-audio-test.py ZARPH_ISSUE SAMPLE_ISSUE SOURCE_DIR [ENGINE]

Publishes the sample issue with zarph-issue web, with zarph-audio-test.html as the page's
index.html beside the real zarph-audio.js, serves the folder on 127.0.0.1, and opens it in
ENGINE (chromium, firefox or webkit; chromium unless told), as tests/support/browser_engines.py
drives them. The page posts its checks back to this server ("ok NAME" or "FAIL NAME: why", one
a line, then "done"). Exits 0 when every check passed, 1 when one failed or the page did not
finish, and 77 (the test's skip status) when the engine is not installed.

The page decodes and renders on offline audio contexts, whose work runs on the audio thread:
a browser's virtual time does not wait for it, so the page posts its results instead of the
test reading them off its document.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import browser_engines  # noqa: E402

SKIP = 77
PAGE_TIMEOUT_SECONDS = 120  # the checks take a few seconds; a page that hangs fails
# Every check the page makes; each must be there and ok.
CHECKS = [
    "decode channel 1", "decode channel 2", "decode channel 3", "decode channel 4", "four stems", "in pieces", "mono pieces", "mix, volumes and loop", "few pieces held", "decoded into the page's buffers", "stop", "loud enough to tell",
    "broken stems are silent", "one warning each", "no music (null)", "no music (not loaded)", "tone",
    "tone off", "no unhandled rejection",
]
# Firefox's offline contexts cannot suspend: the checks of what changes while one renders are
# skipped there, and the first piece's mix checked instead.
NEEDS_SUSPEND = {"mix, volumes and loop", "few pieces held", "stop", "tone off"}
WITHOUT_SUSPEND = {"firefox": ["mix and volumes, the first piece"]}


def main():
    tool, sample, source = sys.argv[1:4]
    engine = sys.argv[4] if len(sys.argv) > 4 else "chromium"
    reason = browser_engines.missing(engine)
    if reason:
        print(f"{reason}: the page's mixer is not tested in {browser_engines.TITLES[engine]}")
        # ./test installs the engines and says so: there, an engine missing is a failure.
        return 1 if os.environ.get("ZARPH_REQUIRE_BROWSER_TESTS") == "1" else SKIP
    work = tempfile.mkdtemp(prefix="zarph-audio-test-")
    try:
        return run(tool, sample, source, engine, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(tool, sample, source, engine, work):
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
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html?engine={engine}"
    try:
        with browser_engines.launch(engine) as browser:
            browser.navigate(url)
            if not arrived.wait(PAGE_TIMEOUT_SECONDS):
                print(f"the page posted no results in {PAGE_TIMEOUT_SECONDS} s; the browser said:\n{browser.said()}")
                return 1
    except browser_engines.BrowserError as error:
        print(f"{browser_engines.TITLES[engine]}: {error}")
        return 1
    finally:
        server.shutdown()

    lines = results[0].splitlines()
    print("\n".join(lines))
    passed = {line[3:] for line in lines if line.startswith("ok ")}
    skipped = {line[5:].split(":")[0] for line in lines if line.startswith("skip ")}
    wanted = CHECKS + WITHOUT_SUSPEND.get(engine, [])
    allowed = NEEDS_SUSPEND if engine in WITHOUT_SUSPEND else set()
    missing = [name for name in wanted if name not in passed and not (name in skipped and name in allowed)]
    failed = [line for line in lines if line.startswith("FAIL")] + [f"skipped {name}" for name in skipped - allowed]
    if "done" not in lines or missing or failed:
        print(f"failed: {failed}; not passed: {missing}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
