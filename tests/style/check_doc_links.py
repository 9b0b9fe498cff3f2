"""Every relative link and image in README.md and docs/*.md names a file that exists and, after a #,
a heading of that page. Headings become anchors as GitHub makes them: lower case, every character
but letters, digits, spaces, hyphens and underscores dropped, spaces made hyphens, and a repeated
anchor numbered -1, -2, ...

    python3 check_doc_links.py SOURCE_DIR
"""

import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^(```|~~~).*?^\1[ \t]*$", re.M | re.S)
CODE_SPAN = re.compile(r"(`+)(?!`).*?(?<!`)\1(?!`)", re.S)
HEADING = re.compile(r"^#{1,6}[ \t]+(.*?)[ \t#]*$", re.M)


def prose(text):
    """The text without its fenced blocks and code spans, where a bracket is no link."""
    return CODE_SPAN.sub("", FENCE.sub("", text))


def anchors(text):
    seen = {}
    found = set()
    for heading in HEADING.findall(FENCE.sub("", text)):
        slug = re.sub(r"[^\w\- ]", "", heading.replace("`", "").lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        found.add(slug if count == 0 else "%s-%d" % (slug, count))
    return found


def broken_links(page, root):
    text = page.read_text(encoding="utf-8")
    for target in LINK.findall(prose(text)):
        if re.match(r"[a-z][a-z0-9+.-]*:", target):  # https:, mailto: and the like
            continue
        path, _, anchor = target.partition("#")
        destination = (page.parent / path).resolve() if path else page
        where = "%s: %s" % (page.relative_to(root), target)
        if not destination.exists():
            yield where + ": no such file"
        elif anchor and destination.suffix == ".md":
            if anchor not in anchors(destination.read_text(encoding="utf-8")):
                yield where + ": no such heading in " + str(destination.relative_to(root))


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    problems = [problem for page in pages for problem in broken_links(page, root)]
    for problem in problems:
        print(problem)
    links = sum(len(LINK.findall(prose(page.read_text(encoding="utf-8")))) for page in pages)
    print("%d pages, %d links, %d broken" % (len(pages), links, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
