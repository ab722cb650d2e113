#!/usr/bin/env python3
"""Transcribes the shading weights (thousandths of foreground per shading pattern) into common/shading.cpp.

usage: scripts/transcribe_shading_weights.py DOCUMENT [common/shading.cpp]

DOCUMENT is the markdown description of the filter's common services; the script reads the table that
follows the paragraph introducing `ShadingWeights` (rows "| pattern numbers | weights, in order |", a
row being a single number or "A to B" with one weight per pattern or "0 each"), checks that the rows
cover the patterns 0 to 61 once and in order, and rewrites the lines between the BEGIN and END
markers of the source file. Everything outside the markers is left as it is.
"""
import re
import sys

BEGIN = "// BEGIN transcribed shading weights (scripts/transcribe_shading_weights.py; edit the script, not these lines)"
END = "// END transcribed shading weights"
PATTERN_COUNT = 62


def read_weights(document):
    lines = document.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("`ShadingWeights`:"))
    header = next(i for i in range(start, len(lines)) if lines[i].startswith("| pattern numbers |"))
    weights = []
    for line in lines[header + 2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        span = re.fullmatch(r"(\d+)(?: to (\d+))?", cells[0])
        if span is None:
            raise SystemExit("unreadable pattern numbers: %r" % cells[0])
        first = int(span.group(1))
        last = int(span.group(2) or first)
        if first != len(weights):
            raise SystemExit("pattern %d follows pattern %d" % (first, len(weights) - 1))
        count = last - first + 1
        each = re.fullmatch(r"(\d+) each", cells[1])
        values = [int(each.group(1))] * count if each else [int(v) for v in cells[1].split(",")]
        if len(values) != count:
            raise SystemExit("patterns %d to %d have %d weights" % (first, last, len(values)))
        weights.extend(values)
    if len(weights) != PATTERN_COUNT:
        raise SystemExit("%d weights, expected %d" % (len(weights), PATTERN_COUNT))
    if any(w > 1000 for w in weights):
        raise SystemExit("a weight above 1000")
    return weights


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        weights = read_weights(f.read())
    path = sys.argv[2] if len(sys.argv) > 2 else "common/shading.cpp"
    with open(path, encoding="utf-8") as f:
        source = f.read().split("\n")
    begin = source.index(BEGIN)
    end = source.index(END)
    body = ["const uint32_t ShadingWeights[kShadingPatternCount] = {"]
    for row in range(0, PATTERN_COUNT, 10):
        body.append("    " + ", ".join(str(w) for w in weights[row:row + 10]) + ",  // %d" % row)
    body.append("};")
    source[begin + 1:end] = body
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(source))


if __name__ == "__main__":
    main()
