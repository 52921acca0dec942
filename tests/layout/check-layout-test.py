#!/usr/bin/env python3
"""scripts/check-layout against small made-up trees: each case a few rooms and files, a fault
put in them, and the line the check must print for it (or none, where the layout is sound).

  tests/layout/check-layout-test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = None

# Two rooms of the program and one tool above them: a uses b, the tool uses both.
SOUND_FILES = {
    "src/b/B.h": "#pragma once\nint B();\n",
    "src/b/B.cpp": '#include "b/B.h"\nint B() { return 1; }\n',
    "src/a/A.h": '#pragma once\n#include "b/B.h"\nint A();\n',
    "src/a/A.cpp": '#include "a/A.h"\nint A() { return B() + 1; }\n',
    "tools/lib/T.h": "#pragma once\nint T();\n",
    "tools/lib/T.cpp": '#include "lib/T.h"\n#include "a/A.h"\nint T() { return A(); }\n',
    "tests/a/ATest.cpp": '#include "a/A.h"\n',
}
# name: (floor, sources, links)
SOUND_ROOMS = {
    "zarph_b": (0, ["src/b/B.cpp"], []),
    "zarph_a": (1, ["src/a/A.cpp"], ["zarph_b"]),
    "tool": (2, ["tools/lib/T.cpp"], ["zarph_a", "zarph_b"]),
}
FLOORS = ["bottom", "middle", "top"]


def changed(files=None, rooms=None):
    return {**SOUND_FILES, **(files or {})}, {**SOUND_ROOMS, **(rooms or {})}


# (what is wrong, files changed, rooms changed, a line the check prints, or None for no fault)
CASES = [
    ("nothing", {}, {}, None),
    ("an include of a room not linked",
     {"src/b/B.cpp": '#include "b/B.h"\n#include "a/A.h"\nint B() { return 1; }\n'}, {},
     "src/b/B.cpp includes a/A.h of zarph_a, which zarph_b does not link"),
    ("an include that climbs out of its folder, in a test",
     {"tests/a/ATest.cpp": '#include "../../src/a/A.h"\n'}, {},
     'tests/a/ATest.cpp includes "../../src/a/A.h": name it from an include folder'),
    ("a link to a room on a floor above",
     {}, {"zarph_b": (0, ["src/b/B.cpp"], ["zarph_a"])},
     'zarph_b (floor "bottom") links zarph_a, which stands above it (floor "middle")'),
    ("a room of src/ that links a tool",
     {}, {"zarph_a": (2, ["src/a/A.cpp"], ["zarph_b", "tool"]), "tool": (2, ["tools/lib/T.cpp"], ["zarph_b"])},
     "zarph_a of src/ links tool of tools/lib/, which the program's rooms never use"),
    ("an outside library's header in a room that does not link it",
     {"src/b/B.cpp": '#include "b/B.h"\n#include <png.h>\nint B() { return 1; }\n'}, {},
     "src/b/B.cpp includes <png.h> of PkgConfig::PNG, which zarph_b does not link"),
    ("a header of no room, reached from a tool, that includes what the tool does not link",
     {"tools/lib/T.cpp": '#include "lib/T.h"\n#include "own/Helper.h"\nint T() { return 0; }\n',
      "tools/lib/own/Helper.h": '#pragma once\n#include "a/A.h"\n'},
     {"tool": (2, ["tools/lib/T.cpp"], ["zarph_b"])},
     "tools/lib/own/Helper.h includes a/A.h of zarph_a, which tool does not link"),
    ("two files of a tool that include each other",
     {"tools/lib/U.h": '#pragma once\n#include "lib/T.h"\n',
      "tools/lib/U.cpp": '#include "lib/U.h"\n',
      "tools/lib/T.cpp": '#include "lib/T.h"\n#include "lib/U.h"\n#include "a/A.h"\nint T() { return A(); }\n'},
     {"tool": (2, ["tools/lib/T.cpp", "tools/lib/U.cpp"], ["zarph_a", "zarph_b"])},
     "these files of tool include each other in a circle: tools/lib/T.*, tools/lib/U.*"),
]


class Tree:
    """A source tree and a configured build of it, as CMake would have written rooms.txt."""

    def __init__(self, top, files, rooms, compile_objects=False):
        self.root, self.build = os.path.join(top, "tree"), os.path.join(top, "build")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), "w", encoding="utf-8") as f:
                f.write(text)
        includes = f"{self.root}/src {self.root}/tools"
        lines = ["nm nm"]
        for name, (floor, sources, links) in rooms.items():
            if compile_objects:
                lines.append(f"archive {name} {self.archive(name, sources)}")
            lines += [f"floor {name} {floor} {FLOORS[floor]}", f"sourcedir {name} {self.root}",
                      f"sources {name} {' '.join(sources)}", f"links {name} {' '.join(links)}",
                      f"includes {name} {includes}"]
        os.makedirs(os.path.join(self.build, "layout"), exist_ok=True)
        with open(os.path.join(self.build, "layout", "rooms.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def archive(self, name, sources):
        objects = []
        for source in sources:
            target = os.path.join(self.build, name, os.path.basename(source) + ".o")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subprocess.run(["c++", "-c", "-I", f"{self.root}/src", "-I", f"{self.root}/tools",
                            os.path.join(self.root, source), "-o", target], check=True)
            objects.append(target)
        archive = os.path.join(self.build, f"lib{name}.a")
        subprocess.run(["ar", "rcs", archive] + objects, check=True)
        return archive

    def check(self, *options):
        return subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "scripts", "check-layout"), "--root",
                               self.root, *options, self.build], capture_output=True, text=True)


class CheckLayoutTest(unittest.TestCase):
    def test_each_fault_is_named(self):
        for what, files, rooms, fault in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as top:
                result = Tree(top, *changed(files, rooms)).check()
                if fault is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(fault, result.stdout)

    def test_circles_of_files_in_the_program_rooms_are_let_be(self):
        files = {"src/b/C.h": '#pragma once\n#include "b/B.h"\n',
                 "src/b/C.cpp": '#include "b/C.h"\n',
                 "src/b/B.cpp": '#include "b/B.h"\n#include "b/C.h"\nint B() { return 1; }\n'}
        with tempfile.TemporaryDirectory() as top:
            result = Tree(top, *changed(files, {"zarph_b": (0, ["src/b/B.cpp", "src/b/C.cpp"], [])})).check()
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_object_that_needs_a_symbol_of_a_room_not_linked(self):
        # The header is the room's own; only the object shows that B.cpp calls into zarph_a.
        files = {"src/b/B.cpp": '#include "b/B.h"\nint A();\nint B() { return A(); }\n'}
        with tempfile.TemporaryDirectory() as top:
            result = Tree(top, *changed(files), compile_objects=True).check()
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn("src/b/B.cpp.o needs A() from zarph_a, which zarph_b does not link", result.stdout)
            self.assertIn("these objects need each other across folders: src/a/A.cpp.o, src/b/B.cpp.o",
                          result.stdout)

    def test_the_drawing_has_a_cluster_a_floor_and_leaves_out_links_a_path_shows(self):
        with tempfile.TemporaryDirectory() as top:
            tree = Tree(top, *changed())
            dot = os.path.join(top, "rooms.dot")
            self.assertEqual(tree.check("--dot", dot).returncode, 0)
            with open(dot, encoding="utf-8") as f:
                text = f.read()
            for line in ['label="top"', 'label="middle"', 'label="bottom"', '"tool" -> "zarph_a";',
                         '"zarph_a" -> "zarph_b";']:
                self.assertIn(line, text)
            self.assertNotIn('"tool" -> "zarph_b"', text)  # tool reaches it through zarph_a

    def test_a_drawing_or_its_picture_out_of_date_fails(self):
        with tempfile.TemporaryDirectory() as top:
            tree = Tree(top, *changed())
            dot, svg = os.path.join(top, "rooms.dot"), os.path.join(top, "rooms.svg")
            tree.check("--dot", dot)
            with open(dot, encoding="utf-8") as f:
                drawn = f.read()
            digest = drawn.split('comment="')[1].split('"')[0]
            for what, dot_text, svg_text, status in [
                    ("both up to date", drawn, f"<svg><!-- {digest} --></svg>", 0),
                    ("the picture drawn from an older drawing", drawn, "<svg><!-- layout 0000 --></svg>", 1),
                    ("the drawing older than the rooms", drawn.replace('"zarph_a" -> "zarph_b";\n', ""),
                     f"<svg><!-- {digest} --></svg>", 1)]:
                with self.subTest(what):
                    with open(dot, "w", encoding="utf-8") as f:
                        f.write(dot_text)
                    with open(svg, "w", encoding="utf-8") as f:
                        f.write(svg_text)
                    result = tree.check("--dot-unchanged", dot)
                    self.assertEqual(result.returncode, status, result.stdout)
                    if status:
                        self.assertIn("redraw it: scripts/check-layout --dot", result.stdout)


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
