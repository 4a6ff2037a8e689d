#!/usr/bin/env python3
"""Checks the include checker: a small clean tree passes, and each bad form added to it fails with its own message."""
import importlib.util
import sys
import tempfile
from pathlib import Path

spec = importlib.util.spec_from_file_location("check_layers", Path(__file__).resolve().parent / "check-layers.py")
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

LAYERS = """\
lib/low:
lib/high:   lib/low
tools:      lib/high
"""
TREE = {
    "lib/low/Low.h": "#pragma once\n#include <string>\n",
    "lib/low/Low.cpp": '#include "lib/low/Low.h"\n',
    "lib/high/High.h": '#pragma once\n#include "lib/low/Low.h"\n',
    "lib/high/High.cpp": '#include "lib/high/High.h"\n',
    "tools/run/Main.cpp": '#include "lib/high/High.h"\n',
}

# (what is wrong, layers.txt, files added or replaced, a piece of the message that must name it)
CASES = [
    ("an include up a layer", LAYERS, {"lib/low/Low.cpp": '#include "lib/high/High.h"\n'},
     'lib/low may not include "lib/high/High.h"'),
    ("an include across to a layer not named", LAYERS, {"tools/run/Main.cpp": '#include "lib/low/Low.h"\n'},
     'tools may not include "lib/low/Low.h"'),
    ("a relative include", LAYERS, {"lib/high/High.cpp": '#include "../low/Low.h"\n'}, 'relative include "../low/Low.h"'),
    ("a header named from its own folder", LAYERS, {"lib/high/High.cpp": '#include "High.h"\n'},
     '"High.h" is named from its folder'),
    ("a project header between angle brackets", LAYERS, {"lib/high/High.cpp": "#include <lib/low/Low.h>\n"},
     "<lib/low/Low.h> is named between angle brackets"),
    ("a quoted include of no file", LAYERS, {"lib/high/High.cpp": '#include "lib/low/Gone.h"\n'},
     '"lib/low/Gone.h" names no file'),
    ("a file in a new sub-folder with no rule", LAYERS, {"lib/new/New.cpp": "int x;\n"}, "lib/new/New.cpp: no rule"),
    ("a file in a new top folder with no rule", LAYERS, {"bench/Bench.cpp": "int x;\n"}, "bench/Bench.cpp: no rule"),
    ("rules in a circle", LAYERS.replace("lib/low:", "lib/low:    tools"), {},
     "circle: lib/low -> tools -> lib/high -> lib/low"),
    ("a rule entry no include uses", LAYERS.replace("tools:      lib/high", "tools:      lib/high lib/low"), {},
     "tools allows lib/low, which none of its files includes"),
    ("a rule that covers no file", LAYERS + "lib/empty:\n", {}, "the rule of lib/empty covers no file"),
    ("a second rule for one folder", LAYERS + "lib/low:\n", {}, "lib/low has a second rule"),
]


def run(layers, files):
    """The checker's complaints about a tree of these files, one a line."""
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        (root / "scripts").mkdir()
        (root / "scripts/layers.txt").write_text(layers)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return "\n".join(checker.check(root, sorted(files)))


def main():
    failed = 0
    output = run(LAYERS, TREE)
    if output:
        print(f"the clean tree fails:\n{output}")
        failed += 1
    for what, layers, change, expected in CASES:
        output = run(layers, {**TREE, **change})
        if expected not in output:
            print(f"{what}: expected {expected!r}, got:\n{output}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
