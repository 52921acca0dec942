"""Headless Chromium as the Python tests and benchmarks start it (the C++ tests' own is in
WebPage.cpp): which one, and the flags that keep it quiet on a closed network."""
import os
import shutil


def browser():
    """$ZARPH_CHROMIUM, else chromium on PATH; None when there is none."""
    return os.environ.get('ZARPH_CHROMIUM') or shutil.which('chromium')


def arguments(profile):
    """The flags for a headless run in the fresh profile folder `profile`."""
    # Chromium's own connections go nowhere on a closed network, and its sandbox will not
    # start as root (as CI runs; users do not).
    flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-quic', '--mute-audio',
             '--user-data-dir=' + profile]
    if os.geteuid() == 0:
        flags.append('--no-sandbox')
    return flags
