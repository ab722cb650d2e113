#!/usr/bin/env python3
"""Generates the table of built-in style names of the reader's style sheet.

usage: scripts/gen_builtin_styles.py DESCRIPTION RULINGS [OUTPUT]

DESCRIPTION is the markdown document that describes the reader's style sheet: its paragraph on
the built-in styles states how many entries the table has, gives a few identifiers as examples,
lists the character styles among them and every name in table order (runs of numbered names are
written as '"List 2" to "List 5"'). RULINGS is the markdown document of settled questions whose
item on the built-in style identifiers gives the identifier of every name ('"Normal" 0;
"heading 1".."heading 9" 1..9; ...'). OUTPUT (default: reader/builtin_styles.cpp beside this
script's parent) is rewritten whole.

Before writing, the script checks the table against what the texts say of it: the stated number
of entries, names that are distinct and in ascending order of their UTF-16 code units (the order
the lookup's binary search needs), every character style one of the names, an identifier for
every name and for nothing else, distinct identifiers, and the example identifiers equal to those
of the rulings.
"""
import os
import re
import sys

SCRIPT_NAME = "scripts/gen_builtin_styles.py"
QUOTED = r'"([^"]*)"'

KIND_PARAGRAPH = "kCwS"
KIND_CHARACTER = "kCwCs"


def fail(message):
    sys.exit(f"gen_builtin_styles: {message}")


def one(pattern, text, what):
    found = re.findall(pattern, text, re.S)
    if len(found) != 1:
        fail(f"{what} was found {len(found)} times, expected once")
    return found[0]


def split_numbered(name):
    m = re.fullmatch(r"(.*?)(\d+)", name)
    if not m:
        fail(f"{name!r} ends in no number, so it cannot open or close a run of names")
    return m.group(1), int(m.group(2))


def expand_names(first, last):
    """The names of a run such as "toc 1" to "toc 9"."""
    prefix, low = split_numbered(first)
    prefix2, high = split_numbered(last)
    if prefix != prefix2 or high <= low:
        fail(f"{first!r} to {last!r} is no run of numbered names")
    return [f"{prefix}{n}" for n in range(low, high + 1)]


def read_description(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    paragraph = one(r"\*Built-in styles\*.*?(?=\n\n)", text, "the paragraph on built-in styles")
    count = int(one(r"a constant table of (\d+) entries", paragraph, "the number of entries"))

    names = []
    listing = one(r"The names, in table order: (.*)\.$", paragraph, "the list of names")
    for item in re.split(r",\s*(?=\")", listing):
        m = re.fullmatch(QUOTED + r"(?: to " + QUOTED + r")?", item.strip())
        if not m:
            fail(f"cannot read the name item {item!r}")
        names += [m.group(1)] if m.group(2) is None else expand_names(m.group(1), m.group(2))

    chars_text = one(r"The character styles among them \(kind 119\) are (.*?); all others are paragraph styles",
                     paragraph, "the list of character styles")
    characters = re.findall(QUOTED, chars_text)

    examples = {}
    examples_text = one(r"\(for example (.*?)\)\.", paragraph, "the example identifiers")
    for item in re.split(r",\s*(?=\")", examples_text):
        m = re.fullmatch(QUOTED + r"(?: to " + QUOTED + r")? (\d+)(?: to (\d+))?", item.strip())
        if not m:
            fail(f"cannot read the example {item!r}")
        add_identifiers(examples, m.group(1), m.group(2), int(m.group(3)), m.group(4))
    return count, names, characters, examples


def add_identifiers(into, first, last, low, high):
    if last is None:
        if high is not None:
            fail(f"{first!r} has a range of identifiers but a single name")
        group = [(first, low)]
    else:
        run = expand_names(first, last)
        if high is None or int(high) - low + 1 != len(run):
            fail(f"{first!r} to {last!r} does not have one identifier per name")
        group = list(zip(run, range(low, int(high) + 1)))
    for name, ident in group:
        if name in into:
            fail(f"{name!r} is given an identifier twice")
        into[name] = ident


def read_rulings(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    item = one(r"\*\*Built-in style identifiers\*\*.*?\(sti\): (.*?)\. The style kinds stay", text,
               "the rulings' list of built-in style identifiers")
    identifiers = {}
    left_out = []
    for part in item.split(";"):
        part = part.strip()
        m = re.fullmatch(r"\(" + QUOTED + r" (\d+) is not in the table\)", part)
        if m:
            left_out.append(m.group(1))
            continue
        m = re.fullmatch(QUOTED + r"(?:\.\." + QUOTED + r")? (\d+)(?:\.\.(\d+))?", part)
        if not m:
            fail(f"cannot read the identifier item {part!r}")
        add_identifiers(identifiers, m.group(1), m.group(2), int(m.group(3)), m.group(4))
    return identifiers, left_out


def code_units(name):
    data = name.encode("utf-16-le")
    return [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]


def check(count, names, characters, examples, identifiers, left_out):
    if len(names) != count:
        fail(f"{len(names)} names were read, the table has {count}")
    for a, b in zip(names, names[1:]):
        if not code_units(a) < code_units(b):
            fail(f"{a!r} and {b!r} are not in ascending order of their code units")
    table = set(names)
    for c in characters:
        if c not in table:
            fail(f"the character style {c!r} is not one of the names")
    if len(set(characters)) != len(characters):
        fail("a character style is listed twice")
    missing = [n for n in names if n not in identifiers]
    if missing:
        fail(f"no identifier for {missing}")
    extra = [n for n in identifiers if n not in table]
    if extra:
        fail(f"identifiers for names the table does not have: {extra}")
    for n in left_out:
        if n in table:
            fail(f"{n!r} is said to be left out of the table but is in it")
    if len(set(identifiers.values())) != len(identifiers):
        fail("two names share an identifier")
    for name, ident in examples.items():
        if identifiers.get(name) != ident:
            fail(f"the example identifier of {name!r} is {ident}, the rulings give {identifiers.get(name)}")


def cpp_string(name):
    out = []
    for ch in name:
        if ch in '"\\' or not (0x20 <= ord(ch) < 0x7F):
            fail(f"{name!r} holds a character this script does not write")
        out.append(ch)
    return 'u"' + "".join(out) + '"'


def write_table(path, names, characters, identifiers):
    chars = set(characters)
    rows = []
    for name in names:
        kind = KIND_CHARACTER if name in chars else KIND_PARAGRAPH
        rows.append(f"    {{{cpp_string(name)}, {len(name)}, {kind}, {identifiers[name]}}},")
    out = [
        f"// Generated by {SCRIPT_NAME}; edit the script or its sources, not this file.",
        "// BuiltinStyleNames: the names of the built-in styles with their kind (the control-word id",
        '// of "s" or "cs") and their public style identifier (sti), in ascending order of UTF-16 code',
        "// units, so that a style name is found by binary search.",
        '#include "common/control_word_ids.h"',
        '#include "reader/style_sheet.h"',
        "",
        f"static_assert(kBuiltinStyleCount == {len(names)});",
        "",
        "const BuiltinStyleRec BuiltinStyleNames[kBuiltinStyleCount] = {",
        *rows,
        "};",
        "",
    ]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out))


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    out = argv[3] if len(argv) == 4 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reader",
                                                      "builtin_styles.cpp")
    count, names, characters, examples = read_description(argv[1])
    identifiers, left_out = read_rulings(argv[2])
    check(count, names, characters, examples, identifiers, left_out)
    write_table(out, names, characters, identifiers)
    print(f"gen_builtin_styles: {len(names)} names, {len(characters)} character styles, "
          f"{len(examples)} example identifiers agree -> {os.path.normpath(out)}")


if __name__ == "__main__":
    main(sys.argv)
