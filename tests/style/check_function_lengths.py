#!/usr/bin/env python3
"""Lists the longest C++ functions of the tree and fails on one over the limit.

Universal Ctags finds each function's definition (its first and last line;
a lambda counts in the function that holds it); a function's length is
its lines from the one that names it to its closing brace. Looks at the
files git knows under the folders given (all of them when none is), prints
the longest, and fails naming every function longer than --most lines.
Usage: check_function_lengths.py [--most N] [--show N] [--ctags PROGRAM] SOURCE_DIR [FOLDER...]
"""

import argparse
import json
import pathlib
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--most", type=int, default=100, help="longest a function may be, in lines")
    parser.add_argument("--show", type=int, default=10, help="how many of the longest to print")
    parser.add_argument("--ctags", default="ctags", help="Universal Ctags (ctags-universal on Debian)")
    parser.add_argument("root")
    parser.add_argument("folders", nargs="*")
    arguments = parser.parse_args()
    root = pathlib.Path(arguments.root).resolve()
    patterns = [f"{folder.rstrip('/')}/*.{ending}" if folder else f"*.{ending}"
                for folder in (arguments.folders or [""]) for ending in ("h", "hpp", "cpp", "cc")]
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", *patterns], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    if not files:
        print("no C++ file under " + " ".join(arguments.folders))
        return 1
    tags = subprocess.run([arguments.ctags, "--output-format=json", "--fields=+ne", "--kinds-C++=f", "--language-force=C++",
                           "-o", "-", *files], cwd=root, check=True, capture_output=True, text=True).stdout
    functions = []
    for line in tags.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag" and "end" in tag:
            name = f"{tag['scope']}::{tag['name']}" if "scope" in tag else tag["name"]
            functions.append((tag["end"] - tag["line"] + 1, f"{tag['path']}:{tag['line']}", name))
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
