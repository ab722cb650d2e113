#!/usr/bin/env python3
"""Generates the layout constants of the host object items that pictures become.

usage: scripts/gen_picture_layout.py DESCRIPTION [OUTPUT]

DESCRIPTION is the markdown document that describes pictures and host object items. OUTPUT
(default: reader/content/picture_layout.h beside this script's parent) is rewritten whole with
the host object kinds, the field offsets of the 20-byte item head, of the 24-byte picture
information record and of the 42-byte extension record, and the defaults of the picture fields.

Before writing anything the script checks each table: offsets rise, every field's type width
reaches the next field's offset, and each record ends at the size its own text gives.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown_tables  # noqa: E402

TOOL = "scripts/gen_picture_layout.py"
WIDTH = {"u8": 1, "u16": 2, "i16": 2, "u32": 4, "i32": 4}

# Kind constants by the start of their meaning.
KINDS = [
    ("picture", "kHostObjectPicture"),
    ("OLE object", "kHostObjectOle"),
    ("text frame held", "kHostObjectFixedTextFrame"),
    ("text frame", "kHostObjectTextFrame"),
    ("chart control", "kHostObjectChart"),
    ("net control", "kHostObjectNetControl"),
]

# Field constants by offset, for each record, with the record's size constant.
HEAD_FIELDS = {0: "kItemKindOffset", 2: "kItemKindHighOffset", 4: "kItemFlagsOffset", 6: "kItemScaleXOffset",
               8: "kItemScaleYOffset", 10: "kItemWidthOffset", 12: "kItemHeightOffset",
               14: "kItemUniformScaleOffset", 16: "kItemDataLengthOffset", 20: "kItemHeadSize"}
INFO_FIELDS = {2: "kInfoRecordTypeOffset", 4: "kInfoDataLengthOffset", 8: "kInfoScaleXOffset",
               10: "kInfoScaleYOffset", 16: "kInfoNameLengthOffset", 18: "kInfoExtraOffset",
               20: "kInfoExtensionOffset"}
EXT_FIELDS = {8: "kExtNameNumberOffset", 10: "kExtTransparencyOffset"}

# Picture field defaults by member name.
DEFAULTS = {"`type`": "kPictureDefaultType", "`bitsPerPixel`": "kPictureDefaultBitsPerPixel",
            "`planes`": "kPictureDefaultPlanes", "`goalWidth`, `goalHeight`": "kPictureDefaultGoal",
            "`scaleX`, `scaleY`": "kPictureDefaultScale"}


def fail(message):
    sys.exit(f"{TOOL}: {message}")


def parse_offset(cell):
    m = re.fullmatch(r"(\d+)", cell)
    if not m:
        fail(f"offset {cell!r} is no number")
    return int(m.group(1))


def field_width(type_cell):
    m = re.fullmatch(r"(\d+) bytes", type_cell)
    if m:
        return int(m.group(1))
    if type_cell.startswith("N bytes"):
        return None
    if type_cell not in WIDTH:
        fail(f"unknown field type {type_cell!r}")
    return WIDTH[type_cell]


def layout(rows, size, what):
    """(offset, width) of each row; checks that they tile the record up to size."""
    fields = []
    for row in rows:
        offset, width = parse_offset(row[0]), field_width(row[1])
        fields.append((offset, width, row[2]))
    for (o1, w1, _), (o2, _, _) in zip(fields, fields[1:]):
        if w1 is None or o1 + w1 != o2:
            fail(f"{what}: the field at {o1} does not reach the field at {o2}")
    last_offset, last_width, _ = fields[-1]
    if size is not None and last_width is not None and last_offset + last_width != size:
        fail(f"{what}: the fields end at {last_offset + last_width}, not at {size}")
    return fields


def main():
    if len(sys.argv) < 2:
        fail("usage: gen_picture_layout.py DESCRIPTION [OUTPUT]")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "reader", "content", "picture_layout.h")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    part = markdown_tables.section(lines, "Pictures and host object items", TOOL)

    kinds = []
    for row in markdown_tables.table_rows(part, r"^`HostObjectKind` \(u16", TOOL):
        value = int(row[0], 16)
        name = next((n for prefix, n in KINDS if row[1].startswith(prefix)), None)
        if name is None:
            fail(f"no constant for the kind {row[1]!r}")
        kinds.append((name, value))
    if len({v for _, v in kinds}) != len(kinds):
        fail("a kind value appears twice")

    head = layout(markdown_tables.table_rows(part, r"^`HostObjectRec`: one inline object", TOOL), None, "HostObjectRec")
    info_line = next((l for l in part if l.startswith("Picture data: a ")), None)
    m = info_line and re.match(r"Picture data: a (\d+)-byte `PictureInfoRec`", info_line)
    if not m:
        fail("the size of PictureInfoRec was not found")
    info_size = int(m.group(1))
    info = layout(markdown_tables.table_rows(part, r"^Picture data: a \d+-byte", TOOL), info_size, "PictureInfoRec")
    ext_line = next((l for l in part if l.startswith("`HostObjectExtRec`: ")), None)
    m = ext_line and re.match(r"`HostObjectExtRec`: (\d+) bytes", ext_line)
    if not m:
        fail("the size of HostObjectExtRec was not found")
    ext_size = int(m.group(1))
    ext = layout(markdown_tables.table_rows(part, r"^`HostObjectExtRec`: \d+ bytes", TOOL), ext_size, "HostObjectExtRec")

    defaults = {}
    for row in markdown_tables.table_rows(part, r"^`CFPicture`: one picture or object", TOOL):
        if row[1] in DEFAULTS:
            defaults[DEFAULTS[row[1]]] = int(row[4])
    if len(defaults) != len(DEFAULTS):
        fail("not every picture default was found")

    out = ["// Generated by scripts/gen_picture_layout.py; edit the script or its source, not this file.",
           "// The kinds of host object items, the field offsets of an item's 20-byte head, of the",
           "// picture information record that begins a picture's data and of the extension record of an",
           "// inline object, and the defaults of the picture fields that differ from 0.",
           "#pragma once", "#include <cstdint>", "", "// HostObjectKind."]
    for name, value in kinds:
        out.append(f"constexpr uint16_t {name} = 0x{value:04X};")
    out += ["", "// The record layouts, apart from names of the same kind elsewhere (the kinds are here too).",
            "namespace host_item {", ""]
    for name, _ in kinds:
        out.append(f"using ::{name};")
    out.append("")

    def emit(fields, names, size_name, size):
        for offset, _, _ in fields:
            if offset in names:
                out.append(f"constexpr uint32_t {names[offset]} = {offset};")
        if size_name:
            out.append(f"constexpr uint32_t {size_name} = {size};")
        out.append("")

    emit(head, HEAD_FIELDS, None, None)
    emit(info, INFO_FIELDS, "kPictureInfoSize", info_size)
    emit(ext, EXT_FIELDS, "kObjectExtSize", ext_size)
    for name in DEFAULTS.values():
        value = defaults[name]
        ctype = "int32_t" if value < 0 else "uint32_t"
        out.append(f"constexpr {ctype} {name} = {value};")
    out += ["", "}  // namespace host_item"]
    text = "\n".join(out) + "\n"
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
