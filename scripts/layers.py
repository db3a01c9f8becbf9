#!/usr/bin/env python3
"""Checks that the headers and sources follow the layers of docs/architecture.md.

A file in include/ or src/ may include the headers of its own row of the layer table and of the rows above it, and
those of src/platform/, which lies below them all. A file in src/ may also include what the table of exceptions names
for it. Among the includes that are left, no folder may lead back to itself through others.

    scripts/layers.py [root of the tree]
"""
import re
import sys
from pathlib import Path

PLATFORM = "platform/"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.MULTILINE)
CODE = re.compile(r"`([^`]+)`")


def table_after(lines, heading, first_cell):
    """The rows of the first table in the section `heading` whose header starts with `first_cell`, as lists of cells."""
    rows, inside, in_table = [], False, False
    for line in lines:
        if line.startswith("## "):
            inside = line.strip() == heading
            continue
        if not inside:
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("|") and cells[0] == first_cell:
            in_table = True
        elif in_table and line.startswith("|"):
            if not set(cells[0]) <= set("-: "):
                rows.append(cells)
        elif in_table:
            return rows
    return rows


def read_tables(document):
    lines = document.read_text(encoding="utf-8").splitlines()
    rows = {}
    for number, cells in enumerate(table_after(lines, "## Layers", "folder")):
        for folder in CODE.findall(cells[0]):
            rows[folder] = number
    exceptions = []
    for cells in table_after(lines, "## Layers", "sources"):
        sources = CODE.findall(cells[0])
        by_folder = cells[0].startswith("those of")
        exceptions.append((by_folder, sources, CODE.findall(cells[1])))
    if not rows:
        sys.exit(f"{document} has no layer table")
    return rows, exceptions


def folder_of(name):
    """The folder of a header named as it is included, such as "vyr/math/" for "vyr/math/Vec3.h"."""
    parent = str(Path(name).parent)
    return "" if parent == "." else parent + "/"


def allowed_by_exception(exceptions, path, folder, header):
    for by_folder, sources, includes in exceptions:
        names_file = folder in sources if by_folder else path.stem in sources
        if names_file and any(header == i or (i.endswith("/") and folder_of(header) == i) for i in includes):
            return True
    return False


def find_circle(edges):
    """A list of folders that lead back to the first, or None."""
    state, trail = {}, []

    def visit(node):
        state[node] = "open"
        trail.append(node)
        for next_node in sorted(edges.get(node, ())):
            if state.get(next_node) == "open":
                return trail[trail.index(next_node):] + [next_node]
            if next_node not in state:
                found = visit(next_node)
                if found:
                    return found
        state[node] = "done"
        trail.pop()
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    rows, exceptions = read_tables(root / "docs/architecture.md")
    ours = {path.relative_to(base).as_posix() for base in (root / "include", root / "src")
            for path in base.rglob("*") if path.suffix in (".h", ".cpp")}

    problems, edges = [], {}
    for base in (root / "include", root / "src"):
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            shown = path.relative_to(root).as_posix()
            folder = folder_of(path.relative_to(base).as_posix())
            if folder == PLATFORM:
                row = -1
            elif folder in rows:
                row = rows[folder]
            else:
                problems.append(f"{shown}: the folder {folder} is not in the layer table")
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                if header not in ours:
                    continue
                target = folder_of(header)
                target_row = -1 if target == PLATFORM else rows.get(target)
                line = text.count("\n", 0, match.start()) + 1
                if target_row is None:
                    problems.append(f"{shown}:{line}: {header} is in no folder of the layer table")
                elif target_row > row:
                    if base.name == "include" or not allowed_by_exception(exceptions, path, folder, header):
                        problems.append(f"{shown}:{line}: {header} is from a row below that of {folder} in the layer table")
                elif target != folder:
                    edges.setdefault(folder, set()).add(target)

    circle = find_circle(edges)
    if circle:
        problems.append("These folders include each other in a circle: " + " -> ".join(circle))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
