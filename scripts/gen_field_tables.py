#!/usr/bin/env python3
"""Generates the constant tables of Word's field vocabulary.

usage: scripts/gen_field_tables.py DESCRIPTION [OUTPUT]

DESCRIPTION is the markdown document that describes the field-name and format-switch tables.
OUTPUT (default: common/field_name_table.cpp beside this script's parent) is rewritten whole with:

  FieldNameTable              the field names by field code (null for the codes without a name)
  FieldNameIndex              the named codes ordered by name
  NumberFormatNameTable       the "\\*" switch names with Word's number-format codes
  FormatSwitchCaseAliasTable  the mixed-case aliases, targets as positions in NumberFormatNameTable
  FormatSwitchAliasTable      the upper-case aliases, the same way
  TextCaseNames               the canonical case names of a text form field, by case value
  TextCaseNameTable           the case names with their case values
  XmlEntityTable              the character-entity names with their characters

Before writing anything the script checks every table against the text's own figures: the counts
it states, the codes without a name, the sortedness in UTF-16 code-unit order (and, for the case
names, also with A..Z folded, since both searches read that table), unique names and codes, and
targets that exist. Names that repeat the text of another table share its storage, as the text
asks: the English case names point at TextCaseNames, and an alias that is the tail of another
alias ("INITIAL" of "ALLEINITIAL") points into it.
"""
import os
import re
import sys

SCRIPT_NAME = "scripts/gen_field_tables.py"
PART_TITLE = "Field-name and format-switch tables"


def fail(message):
    sys.exit(f"gen_field_tables: {message}")


def part(lines, title):
    start = next((i for i, line in enumerate(lines) if line.startswith("# ") and title in line), None)
    if start is None:
        fail(f"the section {title!r} was not found")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def paragraph(lines, name):
    """The text of the data-model paragraph that begins with *`name`*, and the lines after it."""
    marker = f"*`{name}`*"
    i = next((i for i, line in enumerate(lines) if line.startswith(marker)), None)
    if i is None:
        fail(f"no paragraph for {name}")
    j = i + 1
    while j < len(lines) and lines[j].strip() and not lines[j].startswith(("*`", "|")):
        j += 1
    return " ".join(lines[i:j]), lines[j:]


def stated_count(text, name):
    m = re.search(r"\*: (\d+) ", text)
    if not m:
        fail(f"{name}: no stated count")
    return int(m.group(1))


def units(s):
    return [ord(c) for c in s]  # every name is in the BMP, checked below


def fold(s):
    return [u + 32 if 0x41 <= u <= 0x5A else u for u in units(s)]


def check_sorted(name, names, key=units):
    for a, b in zip(names, names[1:]):
        if not key(a) < key(b):
            fail(f"{name}: {a!r} does not sort before {b!r}")


def wide(s):
    out = []
    for c in s:
        if ord(c) > 0xFFFF:
            fail(f"{s!r} leaves the BMP")
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= ord(c) < 0x7F:
            out.append(c)
        else:
            out.append(f"\\u{ord(c):04X}")
    return 'u"' + "".join(out) + '"'


def transcribe(lines):
    p = part(lines, PART_TITLE)
    tables = {}

    text, _ = paragraph(p, "FieldNameTable")
    m = re.search(r"(\d+) wide-string entries indexed by field code 0\.\.(\d+); codes ([\d, and]+) have no name\. "
                  r"The (\d+) names by code:(.*)$", text)
    if not m:
        fail("FieldNameTable: the paragraph has an unexpected form")
    count, last, unnamed, named = int(m.group(1)), int(m.group(2)), m.group(3), int(m.group(4))
    unnamed = sorted(int(x) for x in re.findall(r"\d+", unnamed))
    fields = [(int(c), n) for c, n in re.findall(r'(\d+) "([^"]+)"', m.group(5))]
    if count != last + 1 or len(fields) != named or count - len(unnamed) != named:
        fail(f"FieldNameTable: {len(fields)} names against the stated {named} of {count}")
    codes = [c for c, _ in fields]
    if codes != sorted(set(codes)) or sorted(set(range(count)) - set(codes)) != unnamed:
        fail("FieldNameTable: codes out of order, repeated or not matching the unnamed codes")
    if len({n for _, n in fields}) != len(fields):
        fail("FieldNameTable: a name repeats")
    table = [None] * count
    for c, n in fields:
        table[c] = n
    tables["fields"] = table
    index = sorted(codes, key=lambda c: units(table[c]))
    text, _ = paragraph(p, "FieldNameIndex")
    m = re.search(r'\("(.)" first, then "([^"]+)", "([^"]+)", \.\.\., "([^"]+)" last\)', text)
    if not m or [table[c] for c in index[:3]] != list(m.group(1, 2, 3)) or table[index[-1]] != m.group(4):
        fail("FieldNameIndex: the sorted order does not begin and end as stated")
    if not re.search(rf"the {named} codes", text):
        fail("FieldNameIndex: the count differs")
    tables["index"] = index

    text, _ = paragraph(p, "NumberFormatNameTable")
    formats = [(int(i), n, int(v)) for i, n, v in re.findall(r'(\d+) "([^"]+)" (\d+)', text)]
    if len(formats) != stated_count(text, "NumberFormatNameTable"):
        fail("NumberFormatNameTable: count")
    if [i for i, _, _ in formats] != list(range(len(formats))):
        fail("NumberFormatNameTable: positions are not 0, 1, 2 ...")
    format_names = [n for _, n, _ in formats]
    check_sorted("NumberFormatNameTable", format_names)
    tables["formats"] = [(n, v) for _, n, v in formats]
    position = {n: i for i, n in enumerate(format_names)}

    def targets(name, pairs, expected):
        if len(pairs) != expected:
            fail(f"{name}: {len(pairs)} entries against the stated {expected}")
        check_sorted(name, [n for n, _ in pairs])
        for n, t in pairs:
            if t not in position:
                fail(f"{name}: the target {t!r} of {n!r} is not a number-format name")
        return [(n, position[t]) for n, t in pairs]

    text, rest = paragraph(p, "FormatSwitchCaseAliasTable")
    rows = []
    for line in rest:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if all(re.fullmatch(r'"[^"]+"', c) for c in cells):
                rows.append((cells[0][1:-1], cells[1][1:-1]))
        elif rows:
            break
    tables["case_aliases"] = targets("FormatSwitchCaseAliasTable", rows, stated_count(text, "case aliases"))

    text, _ = paragraph(p, "FormatSwitchAliasTable")
    pairs = re.findall(r'"([^"]+)" "([^"]+)"', text)
    # "ß" has no one-letter capital and counts as upper-case.
    if any(c.islower() and len(c.upper()) == 1 for n, _ in pairs for c in n):
        fail("FormatSwitchAliasTable: a name is not upper-case")
    m = re.search(r"\*: (\d+) upper-case entries", text)
    tables["aliases"] = targets("FormatSwitchAliasTable", pairs, int(m.group(1)) if m else -1)

    text, _ = paragraph(p, "TextCaseNames")
    m = re.search(r"the (\w+) canonical case names", text)
    case_names = [(int(i), n) for i, n in re.findall(r'(\d+) "([^"]+)"', text)]
    if not m or m.group(1) != "four" or [i for i, _ in case_names] != [0, 1, 2, 3]:
        fail("TextCaseNames: expected the four names by case value 0..3")
    check_sorted("TextCaseNames", [n for _, n in case_names])
    tables["case_names"] = [n for _, n in case_names]

    text, _ = paragraph(p, "TextCaseNameTable")
    entries = [(n, int(v)) for n, v in re.findall(r'"([^"]+)" (\d+)', text)]
    if len(entries) != stated_count(text, "TextCaseNameTable"):
        fail("TextCaseNameTable: count")
    check_sorted("TextCaseNameTable", [n for n, _ in entries])
    check_sorted("TextCaseNameTable (folded)", [n for n, _ in entries], key=fold)
    for n, v in entries:
        if v >= len(tables["case_names"]):
            fail(f"TextCaseNameTable: case value {v} of {n!r}")
        if n in tables["case_names"] and tables["case_names"].index(n) != v:
            fail(f"TextCaseNameTable: {n!r} has another value than its canonical name")
    tables["case_table"] = entries

    text, _ = paragraph(p, "XmlEntityTable")
    entities = []
    for n, c, u in re.findall(r'"(\w+)" (?:\'(.)\'|U\+([0-9A-F]{4}))', text):
        entities.append((n, ord(c) if c else int(u, 16)))
    if len(entities) != stated_count(text, "XmlEntityTable"):
        fail("XmlEntityTable: count")
    check_sorted("XmlEntityTable", [n for n, _ in entities])
    tables["entities"] = entities

    # The names that must share the text of another entry.
    m = re.search(r'repeat a name of another table \("(\w+)"', "\n".join(p))
    tables["shared_alias"] = m.group(1) if m else None
    return tables


def render(t):
    out = [f"// Generated by {SCRIPT_NAME}; edit the script or its source, not this file.",
           "// Word's field vocabulary: every table is constant-initialised, so none depends on the order in",
           "// which the program's initialisers run.",
           '#include "common/field_names.h"', "",
           "const char16_t* const FieldNameTable[kFieldNameCount] = {"]
    for c, n in enumerate(t["fields"]):
        out.append(f"    {wide(n) if n is not None else 'nullptr'},  // {c}")
    out += ["};", "", "const uint32_t FieldNameIndex[kNamedFieldCount] = {"]
    index = t["index"]
    for i in range(0, len(index), 10):
        row = ", ".join(str(c) for c in index[i:i + 10])
        out.append(f"    {row},  // {', '.join(t['fields'][c] for c in index[i:i + 10])}")
    out += ["};", "", "const NumberFormatNameRec NumberFormatNameTable[kNumberFormatNameCount] = {"]
    for i, (n, v) in enumerate(t["formats"]):
        out.append(f"    {{{wide(n)}, {v}}},  // {i}")
    out += ["};", ""]

    # An alias whose text is the tail of another alias of the same table shares that alias's storage.
    aliases = t["aliases"]
    tails = {}
    for n, _ in aliases:
        host = next((h for h, _ in aliases if h != n and h.endswith(n)), None)
        if host is not None:
            tails[n] = host
    if set(tails) != ({t["shared_alias"]} if t["shared_alias"] else set()):
        fail(f"the shared alias texts {sorted(tails)} are not the one the text names")
    hosts = sorted(set(tails.values()))
    out.append("namespace {")
    for i, h in enumerate(hosts):
        out.append(f"constexpr const char16_t kAliasText{i}[] = {wide(h)};")
    out += ["}  // namespace", ""]

    def alias_name(n):
        if n in tails:
            h = tails[n]
            return f"kAliasText{hosts.index(h)} + {len(h) - len(n)}"
        if n in hosts:
            return f"kAliasText{hosts.index(n)}"
        return wide(n)

    names = [n for n, _ in t["formats"]]
    out.append("const FormatSwitchAliasRec FormatSwitchCaseAliasTable[kFormatSwitchCaseAliasCount] = {")
    for n, p in t["case_aliases"]:
        out.append(f"    {{{wide(n)}, {p}}},  // {names[p]}")
    out += ["};", "", "const FormatSwitchAliasRec FormatSwitchAliasTable[kFormatSwitchAliasCount] = {"]
    for n, p in aliases:
        out.append(f"    {{{alias_name(n)}, {p}}},  // {names[p]}")
    out += ["};", ""]

    out.append("namespace {")
    for i, n in enumerate(t["case_names"]):
        out.append(f"constexpr const char16_t kCaseName{i}[] = {wide(n)};")
    out += ["}  // namespace", "", "const char16_t* const TextCaseNames[kTextCaseNameCount] = {"]
    out += [f"    kCaseName{i}," for i in range(len(t["case_names"]))]
    out += ["};", "", "const TextCaseNameRec TextCaseNameTable[kTextCaseNameTableCount] = {"]
    for n, v in t["case_table"]:
        name = f"kCaseName{v}" if n == t["case_names"][v] else wide(n)
        out.append(f"    {{{name}, {v}}},")
    out += ["};", "", "const XmlEntityRec XmlEntityTable[kXmlEntityCount] = {"]
    for n, c in t["entities"]:
        out.append(f"    {{{wide(n)}, 0x{c:04X}}},")
    out += ["};", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    output = argv[2] if len(argv) == 3 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "common", "field_name_table.cpp")
    text = render(transcribe(lines))
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
