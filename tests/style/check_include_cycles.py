#!/usr/bin/env python3
"""Fails when the C++ files of the tree include each other, directly or through a chain.

Every `#include "..."` of a file git knows is resolved to a file of the tree:
first beside the including file, then as the end of a path of the tree (as
"brelvik/brelvik.h" names network/include/brelvik/brelvik.h); headers the
build generates (ui_Unit1.h, version.h) and the system's are left out. Two
graphs are checked: one of files, and one of units, where foo.h and foo.cpp
of one folder are one unit, since a unit whose source includes a header whose
own source includes the first unit's header makes a circle that the files
alone do not show. With folders given, the graph of units is checked among
the units under them only (the files' graph always over the whole tree).
Prints each circle found, else the graphs' sizes.
Usage: check_include_cycles.py [SOURCE_DIR [FOLDER...]]
"""

import pathlib
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def tracked_files(root):
    listed = subprocess.run(
        ["git", "ls-files", "-co", "--exclude-standard", "--", "*.h", "*.hpp", "*.cpp", "*.cc"],
        cwd=root, check=True, capture_output=True, text=True).stdout
    return sorted(name for name in listed.splitlines() if name and (root / name).is_file())


def resolve(includer, name, files):
    beside = (pathlib.PurePosixPath(includer).parent / name).as_posix()
    if beside in files:
        return beside
    matches = [path for path in files if path == name or path.endswith("/" + name)]
    if len(matches) > 1:
        raise SystemExit(f'{includer}: "{name}" could be any of {", ".join(matches)}')
    return matches[0] if matches else None


def unit(path):
    """foo.h and foo.cpp of one folder are the unit foo."""
    return re.sub(r"\.(h|hpp|cpp|cc)$", "", path)


def find_cycle(graph):
    """A circle of `graph` as a list of its nodes, the first repeated at the end, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        # Depth first without recursion: the path followed, each node with its remaining edges.
        path = [(start, iter(sorted(graph[start])))]
        state[start] = "open"
        while path:
            node, edges = path[-1]
            following = next(edges, None)
            if following is None:
                state[node] = "done"
                path.pop()
            elif state.get(following) == "open":
                names = [entry[0] for entry in path]
                return names[names.index(following):] + [following]
            elif following not in state:
                state[following] = "open"
                path.append((following, iter(sorted(graph.get(following, ())))))
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    files = tracked_files(root)
    known = set(files)
    includes = {path: set() for path in files}
    for path in files:
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        for name in INCLUDE.findall(text):
            target = resolve(path, name, known)
            if target is not None and target != path:
                includes[path].add(target)
    folders = tuple(folder.rstrip("/") + "/" for folder in sys.argv[2:])
    units = {}
    for path, targets in includes.items():
        if folders and not path.startswith(folders):
            continue
        units.setdefault(unit(path), set()).update(
            unit(target) for target in targets
            if unit(target) != unit(path) and (not folders or target.startswith(folders)))
    failed = False
    for kind, graph in (("files", includes), ("units", units)):
        cycle = find_cycle(graph)
        if cycle:
            print(f"a circle of {kind}: {' -> '.join(cycle)}")
            failed = True
        else:
            edges = sum(len(targets) for targets in graph.values())
            print(f"{len(graph)} {kind}, {edges} includes between them, no circle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
