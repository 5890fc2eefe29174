"""The include check on small trees: it passes a sound one and names each fault it plants."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

# A tree that keeps the layers: every include points down, and no module comes back to itself.
SOUND_TREE = {
    "console/codepage.h": "",
    "console/codepage.cpp": '#include "console/codepage.h"\n',
    "console/errors.h": "",
    "console/ending.h": '#include "console/errors.h"\n',
    "console/terminal.h": "",
    "console/terminal_posix.cpp": '#include "console/terminal.h"\n#include "console/errors.h"\n',
    "console/output.h": '#include "console/codepage.h"\n',
    "console/output.cpp": '#include "console/output.h"\n#include "console/terminal.h"\n',
    "table/table_file.h": "",
    "table/table_file_posix.cpp": '#include "table/table_file.h"\n#include "console/errors.h"\n',
    "table/table.h": "",
    "table/table.cpp": '#include "table/table.h"\n#include "console/ending.h"\n',
    "dialogue/texts/texts.h": "",
    "dialogue/texts/latin.cpp": '#include "dialogue/texts/texts.h"\n#include "credit.h"\n',
    "dialogue/menu.h": '#include "table/table.h"\n',
    "dialogue/menu.cpp": '#include "dialogue/menu.h"\n#include "console/output.h"\n'
                         '#include "dialogue/texts/texts.h"\n',
    "tools/sieve.h": "",
    "tools/sieve.cpp": '#include "tools/sieve.h"\n#include "table/table.h"\n',
    "tests/menu_test.cpp": '#include "dialogue/menu.h"\n#include "tools/sieve.h"\n',
}


def run_check(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as source:
                source.write(text)
        # A build tree inside the sources holds foreign files that are no part of the layers.
        os.makedirs(os.path.join(root, "build", "CMakeFiles"))
        open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()
        with open(os.path.join(root, "build", "CMakeFiles", "id.cpp"), "w") as foreign:
            foreign.write('#include "dialogue/menu.h"\n')
        # So do the npm packages installed for the web page.
        os.makedirs(os.path.join(root, "web", "node_modules", "binding"))
        with open(os.path.join(root, "web", "node_modules", "binding", "binding.c"), "w") as foreign:
            foreign.write('#include "dialogue/menu.h"\n')
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def planted(changes):
    tree = dict(SOUND_TREE)
    tree.update(changes)
    return tree


class CheckIncludesTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        result = run_check(SOUND_TREE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("%d files checked, 0 faults" % len(SOUND_TREE), result.stdout)

    def test_each_include_against_the_layers_fails(self):
        cases = [
            ("console/output.cpp", "dialogue/texts/texts.h"),
            ("console/codepage.cpp", "console/errors.h"),
            ("console/terminal_posix.cpp", "console/output.h"),
            ("table/table_file_posix.cpp", "table/table.h"),
            ("table/table.cpp", "console/output.h"),
            ("dialogue/texts/latin.cpp", "console/output.h"),
            ("dialogue/menu.cpp", "tools/sieve.h"),
            ("tools/sieve.cpp", "console/terminal.h"),
        ]
        for path, name in cases:
            with self.subTest(path=path, name=name):
                text = SOUND_TREE[path] + '#include "%s"\n' % name
                result = run_check(planted({path: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn('%s: includes "%s" against the layers' % (path, name), result.stdout)
                self.assertIn("1 faults", result.stdout)

    def test_circle_of_includes_fails(self):
        result = run_check(planted({
            "console/screen.h": "",
            "console/screen.cpp": '#include "console/screen.h"\n#include "console/keys.h"\n',
            "console/keys.h": "",
            "console/keys.cpp": '#include "console/keys.h"\n#include "console/output.h"\n',
            "console/output.cpp": SOUND_TREE["console/output.cpp"]
                                  + '#include "console/screen.h"\n',
        }))
        self.assertEqual(result.returncode, 1, result.stdout)
        circle = "console/keys -> console/output -> console/screen -> console/keys"
        self.assertIn("include circle among console/keys, console/output, console/screen, "
                      "for example " + circle, result.stdout)

    def test_file_outside_every_layer_fails(self):
        result = run_check(planted({"sound/tone.cpp": ""}))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("sound/tone.cpp: no layer rule for this file", result.stdout)


if __name__ == "__main__":
    unittest.main()
