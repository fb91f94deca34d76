#!/usr/bin/env python3
"""Holds the CMake link lines of src/ to the layer order of tools/check_includes.sh.

  python3 tools/check_links.py [REPO_ROOT]   (default: this repository)

Two rules, exit 1 naming each breach:
- a library links only libraries of its own folder or of folders before it (no upward link);
- a folder that includes another folder's headers reaches that folder's library through its
  link lines (directly or through the libraries it links), so that no library builds only
  because the final program happens to link what it needs.
Folders without a library (header-only ones) are not linked and not asked for.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "ALIAS", "IMPORTED"}


def layer_order():
    """The folder ranks of check_includes.sh (engine folders as platform/NAME)."""
    text = open(os.path.join(HERE, "check_includes.sh")).read()
    lists = {m.group(1): m.group(2).split() for m in re.finditer(r"^(engine|game)=\(([^)]*)\)", text, re.M)}
    rank = {"platform/" + f: i for i, f in enumerate(lists["engine"])}
    rank.update({f: 100 + i for i, f in enumerate(lists["game"])})
    return rank


def folder_of(path):
    """`platform/scene/Scene.h` -> `platform/scene`, `level/UiManager.h` -> `level`."""
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]


def cmake_commands(text, name):
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def main(root):
    src = os.path.join(root, "src")
    rank = layer_order()
    targets = {}  # target -> folder defining it
    links = {}    # target -> [(linked target, CMakeLists path)]
    lists_of = {}
    for folder in rank:
        lst = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.exists(lst):
            continue
        text = open(lst).read()
        lists_of[folder] = os.path.relpath(lst, root)
        for cmd in ("add_library", "add_executable"):
            for args in cmake_commands(text, cmd):
                targets[args[0]] = folder
        for args in cmake_commands(text, "target_link_libraries"):
            links.setdefault(args[0], []).extend(a for a in args[1:] if a not in KEYWORDS)

    bad = []
    for t, linked in sorted(links.items()):
        f = targets.get(t)
        if f is None:
            continue
        for l in linked:
            g = targets.get(l)
            if g is not None and g != f and rank[g] > rank[f]:
                bad.append(f"{lists_of[f]}: {t} links {l} ({g} comes after {f})")

    def reach(start):
        seen, todo = set(), list(start)
        while todo:
            t = todo.pop()
            if t in seen:
                continue
            seen.add(t)
            todo.extend(l for l in links.get(t, []) if l in targets)
        return seen

    for f in sorted(lists_of, key=rank.get):
        own = [t for t, g in targets.items() if g == f]
        reached = {targets[t] for t in reach(own)}
        first = {}  # included folder -> the first line including it
        base = os.path.join(src, f)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                for n, line in enumerate(open(path, errors="replace"), 1):
                    m = INCLUDE.match(line)
                    if m and folder_of(m.group(1)) in rank:
                        first.setdefault(folder_of(m.group(1)), f"{os.path.relpath(path, root)}:{n}")
        for g, where in sorted(first.items()):
            if g == f or g not in lists_of or g in reached:
                continue
            bad.append(f"{lists_of[f]}: {f} includes {g} ({where}) but its link lines do not reach {g}'s library")

    for line in bad:
        print(line)
    if not bad:
        print("link directions: ok")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)))
