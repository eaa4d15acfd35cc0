#!/usr/bin/env python3
"""The layers' arrows, checked at every #include of src/.

The arrows live in one place: the coffee_layer(...) lines of the top CMakeLists.txt, which build
one library per folder of src/ and link it to exactly the layers it may use. This reads those
lines and fails on any include of src/ that runs against them:

  - a file of src/LAYER/ may include its own layer's headers and those of the layers LAYER USES;
  - a file directly in src/ (the program's entry) stands above every layer and may include any;
  - a folder of src/ that is no layer, an include of ours named without its layer's folder
    (a header found beside the file), and a path with ".." are refused as well, since each
    would let an include past the table unseen.

Run by `make lint`, and by `make test` as the ctest test `layers`.
  check_layers.py [ROOT]      ROOT: the tree to check, the repository by default
Exit status 0 when every include follows an arrow, 1 otherwise, with one line per wrong one:
  src/FILE:LINE: FROM -> TO is no arrow of the layers (#include "TO/..."); FROM uses: ...
"""
import os
import re
import sys

LAYER_CALL = re.compile(r"^\s*coffee_layer\(([^)]*)\)", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def read_arrows(cmake_file):
    """{layer: the layers it may use} from the coffee_layer(NAME [USES LAYER...]) calls."""
    with open(cmake_file, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    arrows = {}
    for call in LAYER_CALL.finditer(text):
        words = call.group(1).split()
        name, rest = words[0], words[1:]
        if rest and rest[0] == "USES":
            rest = rest[1:]
        elif rest:
            raise SystemExit(f"{cmake_file}: coffee_layer({call.group(1)}): expected USES")
        arrows[name] = set(rest)
    if not arrows:
        raise SystemExit(f"{cmake_file}: no coffee_layer(...) line: no table of arrows to check")
    for name, uses in arrows.items():
        for used in uses - arrows.keys():
            raise SystemExit(f"{cmake_file}: layer {name} uses {used}, which is no layer")
    return arrows


def uses_text(uses):
    return " ".join(sorted(uses)) if uses else "nothing of ours"


def check(root):
    """The wrong includes of root/src as messages, and the count of files and includes seen."""
    arrows = read_arrows(os.path.join(root, "CMakeLists.txt"))
    src = os.path.join(root, "src")
    wrong, files, includes = [], 0, 0
    for dirpath, dirnames, names in os.walk(src):
        dirnames.sort()
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            shown = os.path.relpath(path, root)
            folder = os.path.relpath(dirpath, src).split(os.sep)[0]
            files += 1
            if folder == ".":
                layer, allowed = None, set(arrows)  # the program's entry: above every layer
            elif folder in arrows:
                layer, allowed = folder, arrows[folder] | {folder}
            else:
                wrong.append(f"{shown}: src/{folder}/ is no layer: add a coffee_layer({folder} "
                             f"USES ...) line to CMakeLists.txt or move the file into a layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, target = m.groups()
                first = target.split("/")[0]
                if quote == "<" and first not in arrows:
                    continue  # a system or library header
                includes += 1
                where = f"{shown}:{number}"
                if ".." in target.split("/"):
                    wrong.append(f'{where}: #include "{target}" climbs out of its folder: name '
                                 f"a header by its layer's folder, as in \"state/records.h\"")
                elif "/" not in target or first not in arrows:
                    wrong.append(f'{where}: #include "{target}" names no layer: name a header '
                                 f"by its layer's folder, as in \"state/records.h\"")
                elif first not in allowed:
                    wrong.append(f"{where}: {layer} -> {first} is no arrow of the layers "
                                 f'(#include "{target}"); {layer} uses: '
                                 f"{uses_text(arrows[layer])}")
    return wrong, files, includes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    wrong, files, includes = check(root)
    for message in wrong:
        print(message)
    if wrong:
        print(f"layers: {len(wrong)} include(s) against the arrows of CMakeLists.txt")
        return 1
    print(f"layers: {files} files, {includes} includes of ours, every one along an arrow")
    return 0


if __name__ == "__main__":
    sys.exit(main())
