"""The include check on small trees: it passes a sound one and names each fault it plants."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

# A tree that keeps the layers: every include points down, and no module comes back to itself.
SOUND_TREE = {
    "codepage/include/codepage/codepage.h": "",
    "codepage/codepage.cpp": '#include "codepage/codepage.h"\n',
    "errors/include/errors/errors.h": "",
    "errors/include/errors/fatal_error.h": "",
    "platform/include/platform/console_device.h": '#include "codepage/codepage.h"\n',
    "platform/include/platform/tone.h": "",
    "platform/files/include/platform/files.h": "",
    "platform/files/common/include/platform/file_primitives.h": '#include "platform/files.h"\n',
    "platform/files/common/file_reads.cpp": '#include "platform/files.h"\n'
                                            '#include "platform/file_primitives.h"\n',
    "platform/include/platform/screen_cells.h": "",
    "platform/vt/include/platform/vt/renderer.h": '#include "platform/screen_cells.h"\n',
    "platform/vt/renderer.cpp": '#include "platform/vt/renderer.h"\n',
    "platform/posix/include/platform/posix/terminal_io.h": "",
    "platform/posix/include/platform/posix/signals.h": "",
    "platform/posix/signals.cpp": '#include "platform/posix/signals.h"\n'
                                  '#include "platform/posix/terminal_io.h"\n',
    "platform/posix/console_posix.cpp": '#include "platform/console_device.h"\n'
                                        '#include "platform/posix/signals.h"\n'
                                        '#include "platform/vt/renderer.h"\n'
                                        '#include "errors/errors.h"\n',
    "platform/posix/files_posix.cpp": '#include "platform/file_primitives.h"\n'
                                      '#include "errors/errors.h"\n',
    "console/include/console/numbers.h": "",
    "console/numbers.cpp": '#include "console/numbers.h"\n#include "errors/errors.h"\n',
    "console/include/console/display.h": "",
    "console/display.cpp": '#include "console/display.h"\n#include "platform/console_device.h"\n',
    "console/include/console/ending.h": '#include "errors/fatal_error.h"\n',
    "console/include/console/output.h": "",
    "console/output.cpp": '#include "console/output.h"\n#include "console/display.h"\n'
                          '#include "console/numbers.h"\n#include "platform/tone.h"\n',
    "table/include/table/table.h": "",
    "table/table.cpp": '#include "table/table.h"\n#include "errors/fatal_error.h"\n'
                       '#include "platform/files.h"\n',
    "codepage/include/codepage/shown_argument.h": "",
    "dialogue/texts/include/dialogue/texts/texts.h": "",
    "dialogue/texts/latin.cpp": '#include "dialogue/texts/texts.h"\n#include "credit.h"\n',
    "dialogue/include/dialogue/menu.h": '#include "table/table.h"\n',
    "dialogue/menu.cpp": '#include "dialogue/menu.h"\n#include "console/output.h"\n'
                         '#include "dialogue/texts/texts.h"\n',
    "dialogue/command_line.cpp": '#include "codepage/shown_argument.h"\n',
    "dialogue/main.cpp": '#include "dialogue/menu.h"\n#include "platform/files.h"\n',
    "tools/include/tools/sieve.h": "",
    "tools/sieve.cpp": '#include "tools/sieve.h"\n#include "table/table.h"\n',
    "tools/query.cpp": '#include "platform/files.h"\n#include "codepage/shown_argument.h"\n',
    "tests/support/fake_console/include/tests/fake_console.h": '#include "platform/tone.h"\n',
    "tests/menu_test.cpp": '#include "dialogue/menu.h"\n#include "tools/sieve.h"\n'
                           '#include "tests/fake_console.h"\n',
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
            # Inside the console: up the stack, and past the seam to a platform's own.
            ("console/numbers.cpp", "platform/tone.h"),
            ("console/numbers.cpp", "console/display.h"),
            ("console/display.cpp", "console/ending.h"),
            ("console/output.cpp", "platform/vt/renderer.h"),
            # Between folders.
            ("console/output.cpp", "dialogue/texts/texts.h"),
            ("codepage/codepage.cpp", "errors/errors.h"),
            ("platform/posix/console_posix.cpp", "console/output.h"),
            # The POSIX terminal's jobs, up their stack.
            ("platform/posix/include/platform/posix/terminal_io.h",
             "platform/posix/terminal_modes.h"),
            ("platform/posix/signals.cpp", "platform/posix/tone_posix.h"),
            ("platform/vt/renderer.cpp", "platform/posix/sound.h"),
            # The terminal library implements no seam of its own.
            ("platform/vt/renderer.cpp", "platform/console_device.h"),
            ("platform/vt/renderer.cpp", "platform/tone.h"),
            ("platform/posix/files_posix.cpp", "table/table.h"),
            # The platforms' common file code is theirs alone; only the programs' entry
            # reaches the files from the dialogue.
            ("console/output.cpp", "platform/file_primitives.h"),
            ("table/table.cpp", "platform/file_primitives.h"),
            ("tools/sieve.cpp", "platform/file_primitives.h"),
            ("dialogue/menu.cpp", "platform/files.h"),
            ("dialogue/command_line.cpp", "codepage/codepage.h"),
            ("table/table.cpp", "console/output.h"),
            ("dialogue/texts/latin.cpp", "console/output.h"),
            ("dialogue/menu.cpp", "console/display.h"),
            ("dialogue/menu.cpp", "tools/sieve.h"),
            ("tools/sieve.cpp", "platform/vt/renderer.h"),
        ]
        for path, name in cases:
            with self.subTest(path=path, name=name):
                text = SOUND_TREE[path] + '#include "%s"\n' % name
                result = run_check(planted({path: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn('%s: includes "%s" against the layers' % (path, name), result.stdout)
                self.assertIn("1 faults", result.stdout)

    def test_a_header_goes_by_its_name_below_the_include_folder(self):
        # Up the console's stack from a header: the rule is the name's, the fault the path's.
        path = "console/include/console/numbers.h"
        result = run_check(planted({path: '#include "console/display.h"\n'}))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn('%s: includes "console/display.h" against the layers' % path, result.stdout)
        self.assertIn("1 faults", result.stdout)
        # Its own source file includes it as its own header.
        self.assertNotIn("console/numbers.cpp", result.stdout)

    def test_an_include_folder_holds_only_its_own_folders_names(self):
        result = run_check(planted({"console/include/platform/tone.h": ""}))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("console/include/platform/tone.h: an include folder's header named "
                      "outside console/", result.stdout)
        self.assertIn("platform/include/platform/tone.h: the same name as "
                      "console/include/platform/tone.h", result.stdout)
        self.assertIn("2 faults", result.stdout)

    def test_circle_of_includes_fails(self):
        result = run_check(planted({
            "tools/include/tools/a.h": '#include "tools/b.h"\n',
            "tools/include/tools/b.h": '#include "tools/c.h"\n',
            "tools/c.cpp": '#include "tools/a.h"\n',
            "tools/include/tools/c.h": "",
        }))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("include circle among tools/a, tools/b, tools/c, "
                      "for example tools/a -> tools/b -> tools/c -> tools/a", result.stdout)

    def test_file_outside_every_layer_fails(self):
        result = run_check(planted({"sound/tone.cpp": ""}))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("sound/tone.cpp: no layer rule for this file", result.stdout)


if __name__ == "__main__":
    unittest.main()
