#!/usr/bin/env python3
"""scripts/performance without measuring anything: that it rewrites only what stands between a
table's markers, that it reads the figures as the bench scripts print them (their own
summary code runs here on small inputs), that its verdicts and ratios follow the runs, and
that it refuses with what is missing before it measures.

  tests/scripts/performance-test.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()


def load(name, path):
    loader = importlib.machinery.SourceFileLoader(name, path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


performance = load('performance', os.path.join(SOURCE, 'scripts', 'performance'))
web_page = load('web_page', os.path.join(SOURCE, 'bench', 'web-page.py'))


def host_summary(runs):
    """What bench/host-summary.awk prints for RUNS, each a {figure: value} of one run."""
    with tempfile.TemporaryDirectory() as work:
        files = []
        for i, figures in enumerate(runs):
            files.append(os.path.join(work, f'{i}.figures'))
            with open(files[-1], 'w', encoding='utf-8') as f:
                f.writelines(f'{name}\t{value}\n' for name, value in figures.items())
        return subprocess.run(['awk', '-F', '\t', '-f', os.path.join(SOURCE, 'bench', 'host-summary.awk'), *files],
                              check=True, capture_output=True, text=True).stdout


def one_host_run(cpu):
    """The figures of one host run that keeps every goal, the device prompt's CPU at CPU."""
    figures = {name: 0.0 for name, *_ in performance.HOST_ROWS}
    figures.update({
        'CPU, device prompt, blinking cursor, % of a core (goal below 1)': cpu,
        'peak resident memory, MiB': 16.4,
        'intro fade-in, 100 steps: first step to last, ms': 1426,
        'intro fade-in, 100 steps: mode set or palette read to last step, ms': 1433,
        'intro fade-in, 100 steps: frames shown': 102,
        'intro fade-in, 100 steps: widest gap between frames, ms': 15,
        'gallery fade-in, 25 steps: first step to last, ms': 357,
        'gallery fade-in, 25 steps: mode set or palette read to last step, ms': 362,
        'gallery fade-in, 25 steps: frames shown': 27,
        'gallery fade-in, 25 steps: widest gap between frames, ms': 15,
        'key to frame shown, ms': 1,
    })
    return figures


def row(markdown, words):
    """The cells of the table row that starts with WORDS."""
    for line in markdown.splitlines():
        cells = [cell.strip() for cell in line.strip('|').split('|')]
        if cells[0] == words:
            return cells
    raise AssertionError(f'no row "{words}" in\n{markdown}')


class MarkersTest(unittest.TestCase):
    DOCUMENT = ('# Title\n\nProse before.\n\n<!-- generated: a -->\nold a\n<!-- end: a -->\n\n'
                'Prose between.\n\n<!-- generated: b -->\n<!-- end: b -->\nProse after.\n')

    def test_only_the_named_block_changes(self):
        text = performance.replace_block(self.DOCUMENT, 'a', 'new a\n\n| x |')
        self.assertEqual(text, self.DOCUMENT.replace('old a', 'new a\n\n| x |'))
        again = performance.replace_block(text, 'a', 'new a\n\n| x |')
        self.assertEqual(again, text, 'writing the same table twice changes nothing')
        self.assertEqual(performance.replace_block(self.DOCUMENT, 'b', 'b'),
                         self.DOCUMENT.replace('<!-- generated: b -->\n', '<!-- generated: b -->\nb\n'))

    def test_markers_that_are_not_one_pair_in_order_are_refused(self):
        cases = [
            ('no markers', 'Prose only.\n'),
            ('no end', '<!-- generated: a -->\n'),
            ('end first', '<!-- end: a -->\n<!-- generated: a -->\n'),
            ('two starts', '<!-- generated: a -->\n<!-- end: a -->\n<!-- generated: a -->\n'),
            ('another table only', '<!-- generated: ab -->\n<!-- end: ab -->\n'),
        ]
        for what, text in cases:
            with self.subTest(what), self.assertRaisesRegex(performance.Failure, 'generated: a'):
                performance.replace_block(text, 'a', 'x')


class FiguresTest(unittest.TestCase):
    def test_host_figures_are_read_as_host_summary_prints_them(self):
        output = host_summary([{'CPU, menu, % of a core (goal below 1)': v, 'key to frame shown, ms': k}
                               for v, k in ((0.44, 2), (0.0, 1), (0.67, 0))])
        self.assertEqual(performance.host_figures(output), {
            'CPU, menu, % of a core (goal below 1)': (0.44, 0.0, 0.67),
            'key to frame shown, ms': (1.0, 0.0, 2.0),
        })

    def test_host_verdicts_follow_every_run(self):
        # The window's runs all below 1 %; the terminal's median below and one run above.
        outputs = {'bench/window-host.sh': host_summary([one_host_run(c) for c in (0.44, 0.44, 0.67)]),
                   'bench/terminal-host.sh': host_summary([one_host_run(c) for c in (0.0, 0.22, 1.33)])}
        saved = performance.run
        performance.run = lambda command, what, env=None: outputs[command[0]]
        try:
            table = performance.make_hosts(performance.Context(3, False))
        finally:
            performance.run = saved
        self.assertEqual(row(table, 'CPU, device prompt, blinking cursor, 4.5 s'),
                         ['CPU, device prompt, blinking cursor, 4.5 s', '0.44 % (0.44–0.67)', '0.22 % (0.00–1.33)',
                          'below 1 %', 'window yes, terminal median only'])
        self.assertEqual(row(table, 'intro fade-in, frames shown to one after the last step')[-1], 'yes')
        self.assertEqual(row(table, 'peak resident memory')[1:],
                         ['16.4 MiB (16.4–16.4)', '16.4 MiB (16.4–16.4)', '', ''])

    def test_a_figure_the_script_did_not_print_is_a_failure_naming_it(self):
        saved = performance.run
        performance.run = lambda command, what, env=None: host_summary([{'peak resident memory, MiB': 16}])
        try:
            with self.assertRaisesRegex(performance.Failure, 'bench/window-host.sh printed no figure "CPU, device'):
                performance.make_hosts(performance.Context(1, False))
        finally:
            performance.run = saved

    def test_page_figures_are_read_as_web_page_prints_them(self):
        output = '\n'.join([
            'page code: index.html 2,054 B, zarph.wasm 207,604 B = 209,658 B (0.20 MiB), gzipped 80,000 B',
            'music stems: 1,445,233 B',
            'first frame after navigation: ' + web_page.summary([126.0, 167.5, 120.0], 'ms'),
            'CPU, menu, 4 s: ' + web_page.summary([0.25, 0.5], '%', 2),
            'intro fade-in, frames shown: ' + web_page.summary([101, 102, 101], 'frames', 0),
        ])
        figures, code, music = performance.web_figures(output)
        self.assertEqual(figures, {'first frame after navigation': (126.0, 167.5), 'CPU, menu, 4 s': (0.38, 0.5),
                                   'intro fade-in, frames shown': (101, 102)})
        self.assertEqual(code, ('index.html 2,054 B, zarph.wasm 207,604 B', 209658, 80000))
        self.assertEqual(music, 1445233)

    def test_page_figures_that_cannot_be_the_pages_are_refused(self):
        lines = ['page code: zarph.wasm 207,604 B = 207,604 B (0.20 MiB), gzipped 80,000 B']
        lines += [f"{label.format(title='Chromium')}: " + web_page.summary([1.0, 2.0], 'ms') for label, *_ in performance.PAGE_ROWS]
        good = '\n'.join(lines)
        peer = performance.PAGE_CPU_PEER
        negative = good.replace(f'{peer}: median 1.5', f'{peer}: median -11.25')
        cases = [  # (what, web-page.py's output, the failure's words)
            ('a CPU share below 0', negative, 'came out below 0 %'),
            ('no line of the page code', good.split('\n', 1)[1], 'no "page code:" line'),
        ]
        saved = performance.run
        try:
            for what, output, words in cases:
                with self.subTest(what):
                    performance.run = lambda command, what, env=None, watch=None: output
                    with self.assertRaisesRegex(performance.Failure, re.escape(words)):
                        performance.make_page('chromium')(performance.Context(2, False))
            performance.run = lambda command, what, env=None, watch=None: good
            table = performance.make_page('chromium')(performance.Context(2, False))
            self.assertEqual(row(table, 'CPU, menu, 4 s'), ['CPU, menu, 4 s', '1.50 % (2.00)', 'near 0 %', '**no**'])
        finally:
            performance.run = saved

    def test_a_watch_that_finds_a_fault_fails_the_command_after_it_ends(self):
        seen = []

        def watch(pid):
            seen.append(pid)
            return f'process {pid} spoilt'
        with self.assertRaisesRegex(performance.Failure, 'spoilt'):
            performance.run(['sh', '-c', 'sleep 1; echo done'], 'a watched command', watch=watch)
        self.assertEqual(len(set(seen)), 1, 'the watch is asked about the command it watches')
        self.assertEqual(performance.run(['echo', 'measured'], 'an unwatched command'), 'measured\n')

    def test_piece_ratios_pair_the_repetitions(self):
        def entry(name, index, rate):
            return {'run_name': name, 'run_type': 'iteration', 'repetition_index': index, 'bytes_per_second': rate,
                    'cpu_time': 1.0, 'real_time': 1.0, 'time_unit': 'ms'}
        # The machine's speed moves from one repetition to the next, for both alike: the pairs'
        # ratios are 2, 1.33 and 3, where the rates' own medians would say 300 / 100.
        benchmarks = [entry('ansi/ours/f.ans', i, r) for i, r in enumerate((100e6, 400e6, 300e6))]
        benchmarks += [entry('ansi/libvterm/f.ans', i, r) for i, r in enumerate((50e6, 300e6, 100e6))]
        benchmarks += [entry('ansi/ours/alone.ans', 0, 1e6), entry('render/text/whole frame', 0, 0)]
        benchmarks.append({'run_name': 'ansi/ours/f.ans', 'run_type': 'aggregate', 'bytes_per_second': 1})
        rows = performance.piece_ratios(performance.bench_runs({'benchmarks': benchmarks}))
        self.assertEqual(rows, [[performance.PIECE_GROUPS['ansi'], 'libvterm', 'f.ans', '300', '100',
                                 '2.00 × (1.33)']])
        slower = [entry('pcx/ours/p.pcx', 0, 90e6), entry('pcx/SDL2_image/p.pcx', 0, 100e6)]
        rows = performance.piece_ratios(performance.bench_runs({'benchmarks': slower}))
        self.assertEqual(rows[0][-1], '**0.90 × (0.90)**', 'a file where the peer is faster stands out')


class RefusalTest(unittest.TestCase):
    """The command in a tree of its own with nothing built: it must stop before measuring,
    say what is missing, and leave the document as it was."""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix='zarph-performance-test-')
        os.makedirs(os.path.join(self.tree, 'scripts'))
        os.makedirs(os.path.join(self.tree, 'docs'))
        shutil.copy(os.path.join(SOURCE, 'scripts', 'performance'), os.path.join(self.tree, 'scripts'))
        self.document = os.path.join(self.tree, 'docs', 'PERFORMANCE.md')
        self.text = ''.join(f'Prose.\n<!-- generated: {t.name} -->\nold\n<!-- end: {t.name} -->\n'
                            for t in performance.TABLES)
        with open(self.document, 'w', encoding='utf-8') as f:
            f.write(self.text)

    def tearDown(self):
        shutil.rmtree(self.tree)

    def performance(self, *arguments, path='/usr/bin:/bin'):
        environment = {k: v for k, v in os.environ.items() if k != 'ZARPH_CHROMIUM'}
        environment['PATH'] = path
        return subprocess.run([sys.executable, os.path.join(self.tree, 'scripts', 'performance'), *arguments],
                              capture_output=True, text=True, env=environment, timeout=60)

    def test_what_is_missing_is_named(self):
        cases = [
            (['--only', 'pieces'], ['pieces: no build/bench/zarph_bench']),
            (['--only', 'page,screens'], ['page: no build/zarph-issue', 'page: no build/web/page/zarph.wasm',
                                          'page: no chromium on PATH', 'screens: no ansilove on PATH']),
            ([], ['hosts: no tmux on PATH', 'renderers: no build/zarph']),
        ]
        for arguments, said in cases:
            with self.subTest(arguments=arguments):
                result = self.performance(*arguments, path=os.path.join(self.tree, 'empty'))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn('something is missing', result.stderr)
                for words in said:
                    self.assertIn(words, result.stderr)
                with open(self.document, encoding='utf-8') as f:
                    self.assertEqual(f.read(), self.text)

    def test_bad_requests_are_refused(self):
        cases = [
            (['--only', 'pages'], 'no table pages; the tables are pieces, hosts'),
            (['--runs', '0'], '--runs takes a number of at least 1'),
        ]
        for arguments, said in cases:
            with self.subTest(arguments=arguments):
                result = self.performance(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn(said, result.stderr)
        with open(self.document, 'w', encoding='utf-8') as f:
            f.write('Prose without markers.\n')
        result = self.performance('--only', 'screens')
        self.assertEqual(result.returncode, 1)
        self.assertIn('needs one "<!-- generated: screens -->"', result.stderr)


if __name__ == '__main__':
    unittest.main()
