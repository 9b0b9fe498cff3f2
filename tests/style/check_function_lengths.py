#!/usr/bin/env python3
"""Lists the longest C++ and JavaScript functions of the tree and fails on one over the limit.

Universal Ctags finds each C++ function's definition (its first and last
line; a lambda counts in the function that holds it). For JavaScript,
Universal Ctags 5.9 gives no end line (and takes `const f = () => {...}`
for a constant), so javascript_functions.js parses the files with acorn
under Node.js and lists every function, arrow functions, methods and
nested ones included (a nested one counts in the function that holds it
as well). A function's length is its lines from the one that names it to
its closing brace. Looks at the files git knows under the folders given
(all of them when none is), prints the longest, and fails naming every
function longer than --most lines.
Usage: check_function_lengths.py [--most N] [--show N] [--ctags PROGRAM] [--node PROGRAM] SOURCE_DIR [FOLDER...]
"""

import argparse
import json
import pathlib
import subprocess
import sys


def listed(root, folders, endings):
    """The files git knows (tracked, or new and not ignored) under `folders` with one of `endings`."""
    patterns = [f"{folder.rstrip('/')}/*.{ending}" if folder else f"*.{ending}"
                for folder in (folders or [""]) for ending in endings]
    return subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", *patterns], cwd=root, check=True,
                          capture_output=True, text=True).stdout.split()


def cpp_functions(root, ctags, files):
    """(length, where, name) of each C++ function in `files`, as Universal Ctags finds them."""
    if not files:
        return []
    tags = subprocess.run([ctags, "--output-format=json", "--fields=+ne", "--kinds-C++=f", "--language-force=C++",
                           "-o", "-", *files], cwd=root, check=True, capture_output=True, text=True).stdout
    functions = []
    for line in tags.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag" and "end" in tag:
            name = f"{tag['scope']}::{tag['name']}" if "scope" in tag else tag["name"]
            functions.append((tag["end"] - tag["line"] + 1, f"{tag['path']}:{tag['line']}", name))
    return functions


def js_functions(root, node, files):
    """(length, where, name) of each JavaScript function in `files`, as javascript_functions.js lists them."""
    if not files:
        return []
    lister = pathlib.Path(__file__).resolve().parent / "javascript_functions.js"
    listing = subprocess.run([node, str(lister), *files], cwd=root, check=True, capture_output=True,
                             text=True).stdout
    functions = []
    for line in listing.splitlines():
        entry = json.loads(line)
        functions.append((entry["end"] - entry["line"] + 1, f"{entry['path']}:{entry['line']}", entry["name"]))
    return functions


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--most", type=int, default=100, help="longest a function may be, in lines")
    parser.add_argument("--show", type=int, default=10, help="how many of the longest to print")
    parser.add_argument("--ctags", default="ctags", help="Universal Ctags (ctags-universal on Debian)")
    parser.add_argument("--node", default="node", help="Node.js, which runs javascript_functions.js")
    parser.add_argument("root")
    parser.add_argument("folders", nargs="*")
    arguments = parser.parse_args()
    root = pathlib.Path(arguments.root).resolve()
    cpp_files = listed(root, arguments.folders, ("h", "hpp", "cpp", "cc"))
    js_files = listed(root, arguments.folders, ("js",))
    if not cpp_files and not js_files:
        print("no C++ or JavaScript file under " + " ".join(arguments.folders))
        return 1
    functions = cpp_functions(root, arguments.ctags, cpp_files) + js_functions(root, arguments.node, js_files)
    files = cpp_files + js_files
    functions.sort(key=lambda entry: (-entry[0], entry[1]))
    print(f"{len(functions)} functions in {len(files)} files; the longest:")
    for length, where, name in functions[:arguments.show]:
        print(f"  {length:4} lines  {where}  {name}")
    over = [entry for entry in functions if entry[0] > arguments.most]
    for length, where, name in over:
        print(f"over {arguments.most} lines: {where} {name} ({length} lines)")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
