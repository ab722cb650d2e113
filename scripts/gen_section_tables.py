#!/usr/bin/env python3
"""Generates the constant tables of the reader's section words.

usage: scripts/gen_section_tables.py DESCRIPTION [OUTPUT]

DESCRIPTION is the markdown document that describes sections, headers and footers of the reader.
OUTPUT (default: reader/section_tables.h beside this script's parent) is rewritten whole with:

  kPageNumberFormats  the page-number format words with the format code each one stores
  kStorySlots         the six header and footer story slots: the words that fill each, its story
                      flag and its object flag in the section record

Before writing anything the script checks each table against the rest of the text: every word is
a control word of the same document (through gen_control_words.py, which also gives the constant
names); no word or format code appears twice; the 57 words that the handler table gives the
section-word handler are exactly the format words and the other words that the section words'
interface names; the eight header and footer words are exactly those of the header handler; and
the slot flags are distinct single bits.
"""
import markdown_tables
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_control_words  # noqa: E402

SCRIPT_NAME = "scripts/gen_section_tables.py"
WORD = re.compile(r'"([^"]+)"')


def fail(message):
    sys.exit(f"gen_section_tables: {message}")


def part(lines, title):
    return markdown_tables.section(lines, title, "gen_section_tables")


def table_after(lines, pattern):
    return markdown_tables.table_rows(lines, pattern, "gen_section_tables")




def handler_words(lines, handler):
    """The words that the keyword handler table gives one handler, and their stated count."""
    for line in part(lines, "Token loop, group-state stack and destinations"):
        if line.startswith(f"| `CFImport::{handler}` |"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            return int(cells[2]), WORD.findall(cells[3])
    fail(f"the handler {handler} is not in the handler table")


def read_formats(lines, known):
    rows = table_after(part(lines, "Sections, headers and footers"), r"^Page-number formats")
    formats = []
    for cells in rows:
        if len(cells) % 2 != 0:
            fail(f"format row {cells!r} does not pair words with codes")
        for k in range(0, len(cells), 2):
            word_cell, code_cell = cells[k], cells[k + 1]
            if not word_cell and not code_cell:
                continue
            words = WORD.findall(word_cell)
            if len(words) != 1 or not re.fullmatch(r"\d+", code_cell):
                fail(f"format cell {word_cell!r} {code_cell!r} is malformed")
            formats.append((words[0], int(code_cell)))
    for word, _ in formats:
        if word not in known:
            fail(f"the format word {word!r} is no control word")
    if len({w for w, _ in formats}) != len(formats):
        fail("a format word is listed twice")
    if len({c for _, c in formats}) != len(formats):
        fail("two format words store the same code")
    return sorted(formats, key=lambda f: f[0].encode("ascii"))


def check_section_handler(lines, formats):
    stated, words = handler_words(lines, "HandleSectionWord")
    if stated != len(words):
        fail(f"the section-word handler lists {len(words)} words, {stated} stated")
    text = "\n".join(part(lines, "Sections, headers and footers"))
    m = re.search(r"`CFImport::HandleSectionWord`: the (\d+) words (.*?)\.\n", text)
    if not m:
        fail("the interface line of the section words was not found")
    named = set(WORD.findall(m.group(2))) | {w for w, _ in formats}
    if int(m.group(1)) != stated or named != set(words):
        fail("the section words of the interface and the handler table differ: "
             f"{sorted(named ^ set(words))}")


def read_slots(lines, known):
    rows = table_after(part(lines, "Sections, headers and footers"), r"^\*The story slots\*")
    slots = []
    for cells in rows:
        if len(cells) != 5 or not re.fullmatch(r"\d", cells[0]):
            fail(f"slot row {cells!r} is malformed")
        words = WORD.findall(cells[2])
        for w in words:
            if w not in known:
                fail(f"the story word {w!r} is no control word")
        story, objects = int(cells[3], 16), int(cells[4], 16)
        slots.append((int(cells[0]), cells[1], words, story, objects, "only with facing pages" in cells[2]))
    if [s[0] for s in slots] != list(range(6)):
        fail("the slots are not 0 to 5 in order")
    flags = [s[3] for s in slots] + [s[4] for s in slots]
    if len(set(flags)) != len(flags) or any(f & (f - 1) for f in flags):
        fail("the story and object flags are not distinct single bits")
    stated, words = handler_words(lines, "HandleHeaderFooterWord")
    listed = [w for s in slots for w in s[2]]
    if stated != len(words) or sorted(listed) != sorted(words):
        fail("the story words of the slots and of the header handler differ")
    return slots


def write(path, formats, slots):
    name = gen_control_words.constant_name
    out = [
        f"// Generated by {SCRIPT_NAME}; edit the script or its source, not this file.",
        "// The page-number format words with the code each stores, sorted by word; and the six",
        "// header and footer story slots of a section with the words that fill them and their flags",
        "// in the section record.",
        "#pragma once",
        "#include <cstdint>",
        "",
        '#include "common/control_word_ids.h"',
        "",
        "struct PageNumberFormatRec {",
        "  uint16_t word;",
        "  uint16_t code;",
        "};",
        "",
        f"inline constexpr PageNumberFormatRec kPageNumberFormats[{len(formats)}] = {{",
    ]
    for w, code in formats:
        out.append(f"    {{{name(w)}, {code}}},")
    out += [
        "};",
        "",
        "// Id 0 is a control word too: an unused word entry is past every id.",
        "constexpr uint16_t kNoStoryWord = 0xFFFF;",
        "",
        "struct StorySlotRec {",
        "  uint16_t words[2];     // the words that fill the slot; kNoStoryWord for none",
        "  uint16_t storyFlag;    // the story in the section record's flags",
        "  uint16_t objectFlag;   // its fixed-position objects",
        "  bool facingPagesOnly;  // read only in a document with facing pages",
        "};",
        "",
        f"inline constexpr StorySlotRec kStorySlots[{len(slots)}] = {{",
    ]
    for slot, what, words, story, objects, facing in slots:
        ws = [name(w) for w in words] + ["kNoStoryWord"] * (2 - len(words))
        out.append(f"    {{{{{ws[0]}, {ws[1]}}}, 0x{story:X}, 0x{objects:X}, {'true' if facing else 'false'}}},"
                   f"  // {slot}: {what}")
    out.append("};")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    out = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                      "reader", "section_tables.h")
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    known = set(gen_control_words.read_words(argv[1]))
    formats = read_formats(lines, known)
    check_section_handler(lines, formats)
    slots = read_slots(lines, known)
    write(out, formats, slots)
    print(f"gen_section_tables: {len(formats)} page-number formats, {len(slots)} story slots written to "
          f"{os.path.normpath(out)}")


if __name__ == "__main__":
    main(sys.argv)
