#!/usr/bin/env python3
"""Runs include_arrows.py on small made-up source trees: it must pass a tree whose includes
keep to the folders' rules and name every file that breaks them."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("include_arrows.py")
FOLDERS = ["core", "bank", "exam", "records", "ui", "screens", "app", "banktool", "school", "schooltool"]

# A tree that keeps to the rules: its own folder, a folder below, a file beside it, the program
# using everything.
ALLOWED_TREE = {
    "core/Errors.h": "#pragma once\n",
    "core/Errors.cpp": '#include "core/Errors.h"\n#include <QString>\n',
    "bank/ExamBank.h": '#pragma once\n#include "core/Errors.h"\n',
    "records/HistoryStore.h": '#pragma once\n#include "bank/ExamBank.h"\n',
    "exam/TestRun.h": '#pragma once\n#include "records/HistoryStore.h"\n',
    "exam/TestRun.cpp": '#include "TestRun.h"\n#  include "exam/TestRun.h"\n',
    "ui/Widgets.h": '#pragma once\n#include "core/Errors.h"\n',
    "screens/Testing.cpp": '#include "exam/TestRun.h"\n#include "ui/Widgets.h"\n',
    "banktool/main.cpp": '#include "bank/ExamBank.h"\n',
    "app/main.cpp": '#include "screens/Testing.h"\n#include "banktool/BankCheck.h"\n',
    "school/SchoolSync.cpp": '#include "records/HistoryStore.h"\n',
    "schooltool/main.cpp": '#include "school/SchoolSync.h"\n#include "screens/Testing.h"\n',
}

# file, its text, the line the check must print for it.
PLANTED = [
    ("core/Boxes.cpp", '#include "bank/ExamBank.h"\n', "core/Boxes.cpp:1: core → bank not allowed"),
    ("bank/XmlReader.h", '#pragma once\n#include "exam/TestRun.h"\n', "bank/XmlReader.h:2: bank → exam not allowed"),
    ("records/AnswerLog.cpp", '#include "exam/TestRun.h"\n', "records/AnswerLog.cpp:1: records → exam not allowed"),
    ("ui/Skin.cpp", '// the skin\n\n#include "exam/TestRun.h"\n', "ui/Skin.cpp:3: ui → exam not allowed"),
    ("banktool/BankCheck.cpp", '#include "exam/TestRun.h"\n', "banktool/BankCheck.cpp:1: banktool → exam not allowed"),
    ("screens/Start.h", '#include "app/Application.h"\n', "screens/Start.h:1: screens → app not allowed"),
    ("exam/Draws.cpp", '#include "Missing.h"\n', 'exam/Draws.cpp:1: exam → "Missing.h" not allowed'),
    ("school/SchoolAdmin.cpp", '#include "ui/Widgets.h"\n', "school/SchoolAdmin.cpp:1: school → ui not allowed"),
    ("records/AnswerRecord.cpp", '#include "school/SchoolSync.h"\n', "records/AnswerRecord.cpp:1: records → school not allowed"),
]


def write_tree(root, files):
    for folder in FOLDERS:
        (root / folder).mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (root / name).write_text(text, encoding="utf-8")


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


class IncludeArrows(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        write_tree(self.root, ALLOWED_TREE)

    def tearDown(self):
        self.tmp.cleanup()

    def test_allowed_tree_passes(self):
        status, out = run_check(self.root)
        self.assertEqual((status, out), (0, ""))

    def test_each_planted_include_is_named(self):
        for name, text, expected in PLANTED:
            with self.subTest(name):
                write_tree(self.root, {name: text})
                status, out = run_check(self.root)
                (self.root / name).unlink()
                self.assertEqual(status, 1)
                self.assertEqual(len(out.splitlines()), 1, out)
                self.assertTrue(out.startswith(expected), out)

    def test_all_planted_includes_together(self):
        write_tree(self.root, {name: text for name, text, _ in PLANTED})
        status, out = run_check(self.root)
        self.assertEqual(status, 1)
        for _, _, expected in PLANTED:
            self.assertTrue(any(line.startswith(expected) for line in out.splitlines()), expected)

    def test_a_missing_folder_is_an_error(self):
        (self.root / "banktool/main.cpp").unlink()
        (self.root / "banktool").rmdir()
        status, _ = run_check(self.root)
        self.assertNotEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
