#!/usr/bin/env python3
"""The end of `make mutants`: the changes no test caught, by file, the files with the most of them
first, so that the weakest files are read first; the script itself loaded from the tree, its run
never started.
  mutants_test.py SOURCE_DIR
"""
import os
import runpy
import sys
import types
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")


def load_script():
    # Run under a name of its own, so that the script's run is not started.
    names = runpy.run_path(os.path.join(SOURCE, "scripts", "mutants.py"), run_name="mutants")
    return types.SimpleNamespace(**names)


mutants = load_script()


def survivor(path, number, change="a < b => a >= b"):
    return (path, number, f"{path}:{number}: {change}")


class SurvivorsByFile(unittest.TestCase):
    def test_the_files_with_the_most_survivors_come_first(self):
        survivors = [
            survivor("src/console/keyboard.cpp", 40),
            survivor("src/state/file_replace.cpp", 212),
            survivor("src/control/tick.cpp", 9),
            survivor("src/state/file_replace.cpp", 18),
            survivor("src/console/keyboard.cpp", 7),
            survivor("src/state/file_replace.cpp", 150),
        ]
        self.assertEqual(
            [(path, len(shown)) for path, shown in mutants.survivors_by_file(survivors)],
            [("src/state/file_replace.cpp", 3), ("src/console/keyboard.cpp", 2),
             ("src/control/tick.cpp", 1)])

    def test_files_with_as_many_follow_their_paths_and_a_files_lines_their_numbers(self):
        survivors = [
            survivor("src/state/state_files.cpp", 90),
            survivor("src/console/typed_line.cpp", 148, "x => (line deleted)"),
            survivor("src/state/state_files.cpp", 9),
            survivor("src/console/typed_line.cpp", 148, "a && b => a || b"),
        ]
        self.assertEqual(mutants.survivors_by_file(survivors), [
            ("src/console/typed_line.cpp", ["src/console/typed_line.cpp:148: a && b => a || b",
                                            "src/console/typed_line.cpp:148: x => (line deleted)"]),
            ("src/state/state_files.cpp", ["src/state/state_files.cpp:9: a < b => a >= b",
                                           "src/state/state_files.cpp:90: a < b => a >= b"]),
        ])

    def test_the_report_names_each_file_with_its_count_above_its_survivors(self):
        survivors = [survivor("src/main.cpp", 5), survivor("src/control/step.cpp", 30),
                     survivor("src/control/step.cpp", 12)]
        self.assertEqual(mutants.survivors_report(survivors), [
            "survivors (3), by file, the files with the most first:",
            "  src/control/step.cpp: 2",
            "    src/control/step.cpp:12: a < b => a >= b",
            "    src/control/step.cpp:30: a < b => a >= b",
            "  src/main.cpp: 1",
            "    src/main.cpp:5: a < b => a >= b",
        ])

    def test_no_survivor_is_one_line(self):
        self.assertEqual(mutants.survivors_report([]),
                         ["survivors (0), by file, the files with the most first:"])


if __name__ == "__main__":
    unittest.main()
