"""Reading the text the table scripts transcribe: sections by heading title and markdown tables."""
import re
import sys


def section(lines, title, tool):
    """The lines of the first top-level section whose heading holds title, up to the next heading."""
    start = next((i for i, line in enumerate(lines) if line.startswith("# ") and title in line), None)
    if start is None:
        sys.exit(f"{tool}: the section {title!r} was not found")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def table_rows(lines, first_line_pattern, tool):
    """The rows (cells) of the markdown table that follows the first line matching the pattern,
    without its heading row and its separator."""
    start = next((i for i, line in enumerate(lines) if re.search(first_line_pattern, line)), None)
    if start is None:
        sys.exit(f"{tool}: no line matches {first_line_pattern!r}")
    i = start + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    rows = []
    while i < len(lines) and lines[i].startswith("|"):
        cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
        if not all(re.fullmatch(r"-+", c) for c in cells):
            rows.append(cells)
        i += 1
    return rows[1:]
