#!/usr/bin/env python3
"""Fails on an include that points up or across layers, as scripts/layers.txt allows them."""
import re
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
rules = {}
key = None
for line in (root / "scripts/layers.txt").read_text().splitlines():
    line = line.split("#", 1)[0]
    if not line.strip():
        continue
    if not line[0].isspace():
        key, _, line = line.partition(":")
        rules[key] = []
    rules[key] += line.split()

files = subprocess.run(["git", "ls-files", "*.h", "*.cpp", "*.c"], cwd=root, capture_output=True, text=True,
                       check=True).stdout.split()
tops = {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith(".")}


def rule_of(path):
    folder = path.rsplit("/", 1)[0] if "/" in path else ""
    while folder:
        if folder in rules:
            return folder
        folder = folder.rsplit("/", 1)[0] if "/" in folder else ""
    return None


def allowed(rule, inc):
    if inc.startswith(rule + "/"):
        return True
    return any(inc == e if e.endswith(".h") else inc.startswith(e + "/") for e in rules[rule])


include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
bad = 0
for path in files:
    rule = rule_of(path)
    if rule is None:
        continue
    for number, line in enumerate((root / path).read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if m and "/" in m.group(1) and m.group(1).split("/", 1)[0] in tops and not allowed(rule, m.group(1)):
            print(f'{path}:{number}: {rule} may not include "{m.group(1)}"')
            bad += 1
sys.exit(1 if bad else 0)
