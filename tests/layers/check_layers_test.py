#!/usr/bin/env python3
"""The layer check against wrong includes planted in a copy of the tree: each is refused with a
line naming the file, the line and the arrow it runs against, and what the table allows passes;
and the build of a copy stops at a wrong include with the same line, before it compiles a layer.
  check_layers_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")
CHECK = os.path.join(SOURCE, "scripts", "check_layers.py")

# (what is planted, file, the line put in as its second line, what the check must say; None:
# the check passes)
PLANTED = [
    ("an upward include", "src/state/state_files.cpp", '#include "control/tick.h"',
     "src/state/state_files.cpp:2: state -> control is no arrow"),
    ("an upward include in a header", "src/state/records.h", '#include "display/warning.h"',
     "src/state/records.h:2: state -> display is no arrow"),
    ("a sideways include", "src/display/status.cpp", '#include "dialogs/supply.h"',
     "src/display/status.cpp:2: display -> dialogs is no arrow"),
    ("console reaching for state", "src/console/screen.cpp", '#include "state/records.h"',
     "src/console/screen.cpp:2: console -> state is no arrow"),
    ("an angle-bracket include", "src/dialogs/supply.cpp", "#include <control/step.h>",
     "src/dialogs/supply.cpp:2: dialogs -> control is no arrow"),
    ("a path that climbs out", "src/state/state_files.cpp", '#include "../control/tick.h"',
     "src/state/state_files.cpp:2: #include \"../control/tick.h\" climbs out"),
    ("a header named without its layer", "src/control/tick.cpp", '#include "step.h"',
     "src/control/tick.cpp:2: #include \"step.h\" names no layer"),
    ("a downward include", "src/control/selection.cpp", '#include "console/clock.h"', None),
    ("the entry routine using any layer", "src/main.cpp", '#include "dialogs/supply.h"', None),
]


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = self.copy_of_tree()

    def copy_of_tree(self):
        root = tempfile.mkdtemp(prefix="coffee-layers-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copytree(os.path.join(SOURCE, "src"), os.path.join(root, "src"))
        shutil.copy(os.path.join(SOURCE, "CMakeLists.txt"), root)
        return root

    @staticmethod
    def run_check(root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    @staticmethod
    def plant(root, name, line):
        path = os.path.join(root, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines.insert(1, line)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))

    def expect(self, result, says):
        if says is None:
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        else:
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertIn(says, result.stdout)

    def test_the_tree_as_it_is_follows_the_arrows(self):
        self.expect(self.run_check(self.root), None)

    def test_each_planted_include(self):
        for what, name, line, says in PLANTED:
            with self.subTest(what):
                root = self.copy_of_tree()
                self.plant(root, name, line)
                self.expect(self.run_check(root), says)

    def test_a_folder_that_is_no_layer(self):
        os.mkdir(os.path.join(self.root, "src", "rows"))
        with open(os.path.join(self.root, "src", "rows", "rows.h"), "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
        self.expect(self.run_check(self.root), "src/rows/rows.h: src/rows/ is no layer")

    def test_the_arrows_are_those_of_the_cmake_file(self):
        cmake = os.path.join(self.root, "CMakeLists.txt")
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        arrow = "coffee_layer(control USES dialogs display state console)"
        self.assertIn(arrow, text)
        with open(cmake, "w", encoding="utf-8") as f:
            f.write(text.replace(arrow, "coffee_layer(control USES dialogs display console)"))
        self.expect(self.run_check(self.root), "control -> state is no arrow")


class LayerCheckInTheBuild(unittest.TestCase):
    """The check as the first step of `cmake --build`, in a configured copy of the tree."""

    def test_a_wrong_include_stops_the_build_with_the_checks_message(self):
        root = tempfile.mkdtemp(prefix="coffee-layers-build-")
        self.addCleanup(shutil.rmtree, root)
        for folder in ("src", "cmake", "scripts", "packaging"):
            shutil.copytree(os.path.join(SOURCE, folder), os.path.join(root, folder))
        os.mkdir(os.path.join(root, "docs"))
        shutil.copy(os.path.join(SOURCE, "docs", "coffee-sim.1"), os.path.join(root, "docs"))
        shutil.copy(os.path.join(SOURCE, "CMakeLists.txt"), root)
        build = os.path.join(root, "build")
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        self.run_ok(["cmake", "-S", root, "-B", build, *generator, "-DBUILD_TESTING=OFF",
                     "-DCOFFEE_BENCH=OFF"])
        self.run_ok(["cmake", "--build", build, "--target", "coffee_layer_check"])

        LayerCheck.plant(root, "src/state/decimal.h", '#include "control/step.h"')
        built = subprocess.run(["cmake", "--build", build, "--target", "coffee_state"],
                               capture_output=True, text=True)
        output = built.stdout + built.stderr
        self.assertNotEqual(built.returncode, 0, output)
        self.assertIn("src/state/decimal.h:2: state -> control is no arrow of the layers", output)
        objects = [name for _, _, names in os.walk(build) for name in names
                   if name.endswith(".o")]
        self.assertEqual(objects, [], "nothing is compiled past a wrong arrow")

    def run_ok(self, command):
        done = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
