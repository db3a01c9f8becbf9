#!/usr/bin/env python3
"""Checks that the code shown in README.md and docs/*.md is the code in the tree.

A block of code follows a line that names where it comes from, a file or a region of one:

    <!-- code: examples/hello/main.cpp -->
    <!-- code: examples/hello/Fall.cpp kernel -->

A region lies between two marker lines in the source, such as "// [kernel]" and "// [/kernel]" (or "# [use]" in
CMake, "<!-- [device] -->" in XML); the block shows it without the indentation that its lines share. Marker lines
are never shown. A block of C++, XML or CMake that names no source is an error.

    scripts/docs.py          fails, naming each block that differs
    scripts/docs.py --fix    writes the sources' code into the blocks
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_LINE = re.compile(r"^<!-- code: (\S+)(?: (\S+))? -->$")
FENCE = re.compile(r"^```(\S*)$")
MARKER = re.compile(r"^\s*(?://|#|<!--)\s*\[(/?)([\w-]+)\]\s*(?:-->)?\s*$")
CHECKED_LANGUAGES = {"cpp", "c++", "xml", "cmake"}


def dedent(lines):
    indents = [len(line) - len(line.lstrip(" ")) for line in lines if line.strip()]
    cut = min(indents, default=0)
    return [line[cut:] for line in lines]


def code_of(file, region):
    path = ROOT / file
    if not path.is_file():
        raise ValueError(f"{file} does not exist")
    lines = path.read_text().splitlines()
    if region is None:
        return [line for line in lines if not MARKER.match(line)]
    inside = None
    shown = []
    for line in lines:
        marker = MARKER.match(line)
        if marker and marker.group(2) == region:
            if marker.group(1) and inside:
                return dedent(shown)
            inside = not marker.group(1)
            continue
        if inside and not marker:
            shown.append(line)
    raise ValueError(f"{file} has no region '{region}' with its end")


def check(document, fix):
    """The document's lines with each block as its source has it, and the complaints about it."""
    lines = document.read_text().splitlines()
    result = []
    complaints = []
    i = 0
    while i < len(lines):
        line = lines[i]
        source = SOURCE_LINE.match(line)
        fence = FENCE.match(line)
        where = f"{document.relative_to(ROOT)}:{i + 1}"
        if fence and fence.group(1) in CHECKED_LANGUAGES:
            complaints.append(f"{where}: a block of {fence.group(1)} that names no source")
        if fence and not fence.group(1):
            complaints.append(f"{where}: a block that names no language")
        if fence and fence.group(1):
            end = next((j for j in range(i + 1, len(lines)) if lines[j] == "```"), len(lines))
            result.extend(lines[i : end + 1])
            i = end + 1
            continue
        result.append(line)
        i += 1
        if not source:
            continue
        if i >= len(lines) or not FENCE.match(lines[i]) or not FENCE.match(lines[i]).group(1):
            complaints.append(f"{where}: no block follows")
            continue
        end = next((j for j in range(i + 1, len(lines)) if lines[j] == "```"), None)
        if end is None:
            complaints.append(f"{where}: the block does not end")
            continue
        try:
            code = code_of(source.group(1), source.group(2))
        except ValueError as error:
            complaints.append(f"{where}: {error}")
            code = lines[i + 1 : end]
        if code != lines[i + 1 : end] and not fix:
            complaints.append(f"{where}: the block differs from {source.group(1)} {source.group(2) or ''}".rstrip())
        result.append(lines[i])
        result.extend(code)
        result.append("```")
        i = end + 1
    return result, complaints


def main():
    fix = sys.argv[1:] == ["--fix"]
    if sys.argv[1:] and not fix:
        sys.exit(__doc__)
    failed = False
    for document in [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]:
        lines, complaints = check(document, fix)
        for complaint in complaints:
            print(complaint, file=sys.stderr)
        failed = failed or bool(complaints)
        if fix:
            document.write_text("\n".join(lines) + "\n")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
