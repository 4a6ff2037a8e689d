#!/usr/bin/env python3
"""Checks every include of the tree's C and C++ files against scripts/layers.txt, and the rules themselves.

Fails on: an include that points up or across layers; a project header named other than from the top of the tree
(relative to the including file, or between angle brackets); a quoted include that names no file of the tree; a
file in a folder that no rule covers; rules that lead in a circle; a rule entry that no include uses.
The tree is the git work tree at --root (the repository by default)."""
import argparse
import re
import subprocess
import sys
from pathlib import Path

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def parse_rules(text):
    """{folder: [[entry, line number], ...]} in file order; problems as (line number, message)."""
    rules, problems, key = {}, [], None
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0]
        if not line.strip():
            continue
        if not line[0].isspace():
            key, colon, line = line.partition(":")
            key = key.strip()
            if not colon:
                problems.append((number, f'"{key}" has no ":"'))
            if key in rules:
                problems.append((number, f"{key} has a second rule"))
            rules.setdefault(key, [])
        elif key is None:
            problems.append((number, "an entry before any rule"))
            continue
        rules[key] += [[entry, number] for entry in line.split()]
    return rules, problems


def rule_of(rules, path):
    """The rule of the nearest folder at or above the folder of path."""
    folder = path.rsplit("/", 1)[0] if "/" in path else ""
    while folder:
        if folder in rules:
            return folder
        folder = folder.rsplit("/", 1)[0] if "/" in folder else ""
    return None


def allows(entry, inc):
    return inc == entry if entry.endswith(".h") else inc.startswith(entry + "/")


def circles(rules):
    """Each circle of rules that reach one another through their entries, as a list of folders."""
    edges = {}
    for key, entries in rules.items():
        targets = set()
        for entry, _ in entries:
            # A folder entry reaches the rule that covers it and every rule below it; a header the rule that covers it.
            targets.add(rule_of(rules, entry if entry.endswith(".h") else entry + "/x"))
            if not entry.endswith(".h"):
                targets.update(k for k in rules if k.startswith(entry + "/"))
        edges[key] = sorted(t for t in targets if t is not None and t != key)
    found, state, stack = [], {}, []

    def visit(key):
        state[key] = "open"
        stack.append(key)
        for target in edges[key]:
            if state.get(target) == "open":
                found.append(stack[stack.index(target):] + [target])
            elif target not in state:
                visit(target)
        stack.pop()
        state[key] = "done"

    for key in rules:
        if key not in state:
            visit(key)
    return found


def check(root, files=None):
    """The complaints about the tree at root: its files are those git knows unless named."""
    layers = root / "scripts/layers.txt"
    rules, problems = parse_rules(layers.read_text())
    errors = [f"scripts/layers.txt:{number}: {message}" for number, message in problems]
    for circle in circles(rules):
        errors.append(f"scripts/layers.txt: the rules lead in a circle: {' -> '.join(circle)}")

    files = files if files is not None else subprocess.run(["git", "ls-files", "*.h", "*.cpp", "*.c"], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
    known = set(files)
    tops = {path.split("/", 1)[0] for path in files if "/" in path}
    used = set()
    covered = set()
    for path in files:
        rule = rule_of(rules, path)
        if rule is None:
            errors.append(f"{path}: no rule in scripts/layers.txt covers its folder")
            continue
        covered.add(rule)
        folder = path.rsplit("/", 1)[0]
        for number, line in enumerate((root / path).read_text(errors="replace").splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            bracket, inc = m.groups()
            where = f"{path}:{number}:"
            if bracket == "<":
                if inc in known or inc.split("/", 1)[0] in tops:
                    errors.append(f'{where} the project header <{inc}> is named between angle brackets, not as "{inc}"')
                continue
            if inc.startswith(("./", "../")) or "/./" in inc or "/../" in inc:
                errors.append(f'{where} the relative include "{inc}" names a header other than from the top')
                continue
            if inc not in known:
                if f"{folder}/{inc}" in known:
                    errors.append(f'{where} "{inc}" is named from its folder, not as "{folder}/{inc}"')
                else:
                    errors.append(f'{where} "{inc}" names no file of the tree')
                continue
            if rule_of(rules, inc) == rule:
                continue
            allowing = [i for i, (entry, _) in enumerate(rules[rule]) if allows(entry, inc)]
            if not allowing:
                errors.append(f'{where} {rule} may not include "{inc}"')
            used.update((rule, i) for i in allowing)
    for key, entries in rules.items():
        if key not in covered:
            errors.append(f"scripts/layers.txt: the rule of {key} covers no file")
            continue
        for i, (entry, number) in enumerate(entries):
            if (key, i) not in used:
                errors.append(f"scripts/layers.txt:{number}: {key} allows {entry}, which none of its files includes")
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    errors = check(parser.parse_args().root)
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
