#!/usr/bin/env python3
"""scripts/check-commit-message against a table of messages: each either passes or names
its fault, read from standard input as from a hook's file.

  tests/scripts/check-commit-message-test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

SUBJECT_72 = 'S' * 72
BODY = 'Why it changed, in plain words.\n'
# (what, message, the fault's words or None where it passes)
CASES = [
    ('subject, blank line, body', f'Keep the cursor still\n\n{BODY}', None),
    ('a subject of exactly 72 characters', f'{SUBJECT_72}\n\n{BODY}', None),
    ('72 characters that are not all one byte', 'é' * 72 + f'\n\n{BODY}', None),
    ('a subject of 73 characters', f'{SUBJECT_72}x\n\n{BODY}', 'the subject is 73 characters long'),
    ('no blank line after the subject', f'Keep the cursor still\n{BODY}', 'the second line is not blank'),
    ('no body', 'Keep the cursor still\n', 'there is no body'),
    ('only blank lines after the subject', 'Keep the cursor still\n\n\n', 'there is no body'),
    ('git merge subject', "Merge branch 'fades'\n", None),
    ('empty', '\n\n', 'the message is empty'),
    ("git's comments and the verbose diff do not count",
     f'Keep the cursor still\n# Please enter the commit message\n\n{BODY}'
     '# ------------------------ >8 ------------------------\n' + 'x' * 100 + '\n', None),
    ('only comments', '# Please enter the commit message\n', 'the message is empty'),
]


def run(script, *arguments, stdin=''):
    return subprocess.run([sys.executable, script, *arguments], input=stdin, capture_output=True, text=True)


def main():
    script = os.path.join(sys.argv[1], 'scripts', 'check-commit-message')
    failures = []
    for what, message, fault in CASES:
        result = run(script, '-', stdin=message)
        if fault is None and (result.returncode != 0 or result.stderr):
            failures.append(f'{what}: refused: {result.stderr.strip()}')
        if fault is not None and (result.returncode != 1 or fault not in result.stderr):
            failures.append(f'{what}: exit {result.returncode}, said {result.stderr.strip()!r}; '
                            f'wanted exit 1 and {fault!r}')
    # The hook's way: a file, with every fault reported, not only the first.
    with tempfile.NamedTemporaryFile('w', suffix='.msg', delete=False) as f:
        f.write(f'{SUBJECT_72}xx\n{BODY}')
    try:
        result = run(script, f.name)
    finally:
        os.unlink(f.name)
    if result.returncode != 1 or 'is 74 characters' not in result.stderr or 'not blank' not in result.stderr:
        failures.append(f'a file with two faults: exit {result.returncode}, said {result.stderr.strip()!r}')
    result = run(script, '/nonexistent/message')
    if result.returncode == 0 or 'cannot read /nonexistent/message' not in result.stderr:
        failures.append(f'a missing file: exit {result.returncode}, said {result.stderr.strip()!r}')
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
