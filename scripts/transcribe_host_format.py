#!/usr/bin/env python3
"""Transcribes the layout constants of the host document format into hostdoc/host_format.h.

usage: scripts/transcribe_host_format.py FORMAT_DOCUMENT [hostdoc/host_format.h]

FORMAT_DOCUMENT is the markdown description of the host document format (the tables of the
packed text block, its header, its main and optional parts, and the record sizes). The script
reads the tables, checks them against each other (the parts of each record add up to the
record, the header fields tile the header), and rewrites the transcribed region of the header,
between the BEGIN and END marker lines. Everything outside the region is left as it is.
"""
import re
import sys

BEGIN = "// BEGIN transcribed layout constants (scripts/transcribe_host_format.py; edit the script, not these lines)"
END = "// END transcribed layout constants"

# Constant names for the main parts, by part letter: (element size name, [name of the offset of
# the element's u32 byte count]).
MAIN_PART_NAMES = {
    "A": ("kRunPartSize", None),
    "B": ("kCharFormatPartSize", None),
    "C": ("kParaRunPartSize", None),
    "D": ("kParaFormatPartSize", None),
    "E": ("kObjectHeadSize", "kObjectLengthOffset"),
    "F": ("kTableHeadSize", None),  # plus kTableCellSize per cell
    "G": ("kCellFormatPartSize", None),
    "H": ("kFieldHeadSize", "kFieldLengthOffset"),
}

# Optional parts, by flag: (flag name, element size name or None, offset-of-length name or None).
OPTIONAL_PART_NAMES = {
    0x1: ("kBlockFlagCharFormatFaces", "kCharFormatFacePartSize", None),
    0x2: ("kBlockFlagCodePage", "kBlockCodePageRecSize", None),
    0x4: ("kBlockFlagNumbering", "kParaNumberingPartSize", None),
    0x8: ("kBlockFlagRunStyles", "kRunStylePartSize", None),
    0x10: ("kBlockFlagParaRunStyles", "kParaRunStylePartSize", None),
    0x20: ("kBlockFlagTableList2", None, None),
    0x40: ("kBlockFlagFrames", "kFrameHeadSize", "kFrameLengthOffset"),
    0x80: ("kBlockFlagSectionMarks", "kSectionBreakRecSize", None),
    0x100: ("kBlockFlagNames", None, None),
    0x200: ("kBlockFlagObjectExt", "kObjectExtRecSize", None),
    0x400: ("kBlockFlagCellFormatExt", "kCellFormatExtPartSize", None),
    0x800: ("kBlockFlagTableList3", None, None),
}

# Header fields of HostBlockHeaderRec, by the start of their description.
BLOCK_HEADER_FIELDS = [
    ("byte length of the rest", "kBlockRestLengthOffset"),
    ("A:", "kBlockRunCountOffset"),
    ("B:", "kBlockCharFormatCountOffset"),
    ("C:", "kBlockParaRunCountOffset"),
    ("D:", "kBlockParaFormatCountOffset"),
    ("E:", "kBlockObjectCountOffset"),
    ("F:", "kBlockTableCountOffset"),
    ("G:", "kBlockCellFormatCountOffset"),
    ("H:", "kBlockFieldCountOffset"),
    ("block flags", "kBlockFlagsOffset"),
]

DOC_HEADER_FIELDS = [
    ("format version", "kDocVersionOffset"),
    ("number of body text blocks", "kDocBlockCountOffset"),
    ("offset of the first body text block", "kDocFirstBlockOffset"),
    ("number of `FixedObjectRec`", "kDocFixedObjectCountOffset"),
    ("offset of the first `FixedObjectRec`", "kDocFixedObjectOffset"),
]

TYPE_SIZES = {"u8": 1, "u16": 2, "i16": 2, "u32": 4, "i32": 4}


def fail(message):
    sys.stderr.write("transcribe_host_format: " + message + "\n")
    sys.exit(1)


def table_after(lines, marker):
    """Rows (lists of stripped cells) of the first markdown table after the line holding marker."""
    start = next((i for i, line in enumerate(lines) if marker in line), None)
    if start is None:
        fail("no line holds " + repr(marker))
    rows = []
    i = start + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    while i < len(lines) and lines[i].startswith("|"):
        cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
        if not all(re.fullmatch(r"-+", c) for c in cells):
            rows.append(cells)
        i += 1
    return rows[1:]  # without the heading row


def number(text, what):
    m = re.match(r"(\d+)", text)
    if not m:
        fail("no size in %r (%s)" % (text, what))
    return int(m.group(1))


def length_offset(text):
    m = re.search(r"u32 at offset (\d+)", text)
    return int(m.group(1)) if m else None


def record_size(document, name):
    m = re.search(r"`" + name + r"`\*? \((\d+) bytes", document)
    if not m:
        fail("no size for " + name)
    return int(m.group(1))


def transcribe(document):
    lines = document.splitlines()
    out = []

    def const(type_, name, value, comment=None):
        if comment:
            out.append("// " + comment)
        literal = ("0x%X" % value) if type_ == "uint16_t" else str(value)
        out.append("constexpr %s %s = %s;" % (type_, name, literal))

    # Record sizes and how the packed block splits them into parts.
    run_size = record_size(document, "TextRunRec")
    char_size = record_size(document, "CharFormatRec")
    para_run_size = record_size(document, "ParaRunRec")
    para_size = record_size(document, "ParaFormatRec")
    code_page_rec = re.search(r"`BlockCodePageRec`\* \((\d+) bytes.*?offset (\d+) holds a u32 code page", document)
    if not code_page_rec:
        fail("no BlockCodePageRec layout")
    empty = re.search(r"`EmptyPackedBlock`\*: a constant (\d+)-byte", document)
    if not empty:
        fail("no EmptyPackedBlock size")
    fixed = re.search(r"`FixedObjectRec`.*?each is (\d+) bytes plus the byte count in its u32 at offset (\d+)", document)
    if not fixed:
        fail("no FixedObjectRec layout")

    # The 14-byte document header and the 22-byte block header.
    def header_offsets(marker, fields, expected_size):
        rows = table_after(lines, marker)
        found = {}
        end = 0
        for offset, type_, field in rows:
            if int(offset) != end:
                fail("%s: field at %s does not follow the one before (expected %d)" % (marker, offset, end))
            end = int(offset) + TYPE_SIZES[type_]
            for start, name in fields:
                if field.startswith(start) and name not in found:
                    found[name] = int(offset)
        if end != expected_size:
            fail("%s: fields end at %d, not %d" % (marker, end, expected_size))
        for _, name in fields:
            if name not in found:
                fail("%s: no field for %s" % (marker, name))
        return [(name, found[name]) for _, name in fields]

    block_header_size = int(re.search(r"\*`HostBlockHeaderRec`\* \((\d+) bytes\)", document).group(1))
    doc_header_size = int(re.search(r"\*`HostDocHeaderRec`\* \((\d+) bytes", document).group(1))
    doc_offsets = header_offsets("*`HostDocHeaderRec`* (", DOC_HEADER_FIELDS, doc_header_size)
    block_offsets = header_offsets("*`HostBlockHeaderRec`* (", BLOCK_HEADER_FIELDS, block_header_size)

    main_rows = table_after(lines, "*Main parts*")
    if [r[0] for r in main_rows] != list("ABCDEFGH"):
        fail("main parts are not A to H in order: %r" % [r[0] for r in main_rows])
    main = {}
    for part, _content, size, _where in main_rows:
        main[part] = (number(size, "part " + part), length_offset(size), size)

    optional_rows = table_after(lines, "*Optional parts*")
    flags = [int(r[0], 16) for r in optional_rows]
    if flags != sorted(OPTIONAL_PART_NAMES):
        fail("optional part flags differ: %r" % [hex(f) for f in flags])
    optional = {}
    for flag_text, content, size, _where in optional_rows:
        flag = int(flag_text, 16)
        m = re.search(r"(\d+)", size)
        optional[flag] = (int(m.group(1)) if m else None, length_offset(size), size, content)

    # Cross-checks: the parts of each record add up to the record.
    pairs = [("TextRunRec", run_size, main["A"][0], optional[0x8][0]),
             ("CharFormatRec", char_size, main["B"][0], optional[0x1][0]),
             ("ParaRunRec", para_run_size, main["C"][0], optional[0x10][0]),
             ("ParaFormatRec", para_size, main["D"][0], optional[0x4][0])]
    for name, whole, first, second in pairs:
        if first + second != whole:
            fail("%s: %d + %d is not %d" % (name, first, second, whole))
    table = re.match(r"(\d+) plus (\d+) x rows x columns, rows being its u16 at offset (\d+) and columns its u16 at offset (\d+)",
                     main["F"][2])
    if not table:
        fail("no table layout in part F: %r" % main["F"][2])
    if optional[0x2][0] != int(code_page_rec.group(1)):
        fail("BlockCodePageRec sizes differ")

    out.append("")
    out.append("// Sizes of the records that a packed text block splits into a main part and an optional part.")
    const("uint32_t", "kTextRunRecSize", run_size)
    const("uint32_t", "kCharFormatRecSize", char_size)
    const("uint32_t", "kParaRunRecSize", para_run_size)
    const("uint32_t", "kParaFormatRecSize", para_size)
    const("uint32_t", "kCellFormatRecSize", main["G"][0] + optional[0x400][0])
    out.append("")
    out.append("// HostDocHeaderRec field offsets.")
    for name, offset in doc_offsets:
        const("uint32_t", name, offset)
    out.append("")
    out.append("// FixedObjectRec: a fixed head plus the byte count in the head's u32 at the offset.")
    const("uint32_t", "kFixedObjectHeadSize", int(fixed.group(1)))
    const("uint32_t", "kFixedObjectLengthOffset", int(fixed.group(2)))
    out.append("")
    out.append("// HostTextBlockRec: the count word, the text with its final 0, then HostBlockHeaderRec.")
    const("uint32_t", "kBlockCountWordSize", 4)
    const("uint32_t", "kUtf16TextMarker", 2, "High 16 bits of the count word for UTF-16 text; any other value means 8-bit text.")
    const("uint32_t", "kHostBlockHeaderSize", block_header_size)
    for name, offset in block_offsets:
        const("uint32_t", name, offset)
    const("uint32_t", "kEmptyPackedBlockSize", int(empty.group(1)))
    out.append("")
    out.append("// Main parts A to H, always present in this order; bytes per element.")
    for part in "ABCDEFGH":
        size_name, offset_name = MAIN_PART_NAMES[part]
        const("uint32_t", size_name, main[part][0], None)
        if offset_name:
            if main[part][1] is None:
                fail("part %s has no length offset" % part)
            const("uint32_t", offset_name, main[part][1])
        if part == "F":
            const("uint32_t", "kTableCellSize", int(table.group(2)))
            const("uint32_t", "kTableRowsOffset", int(table.group(3)))
            const("uint32_t", "kTableColumnsOffset", int(table.group(4)))
    out.append("")
    out.append("// Optional parts, present only when their flag is set, in ascending flag order.")
    for flag in sorted(OPTIONAL_PART_NAMES):
        flag_name, size_name, offset_name = OPTIONAL_PART_NAMES[flag]
        size, offset, size_text, _content = optional[flag]
        const("uint16_t", flag_name, flag)
        if size_name:
            if size is None:
                fail("flag 0x%x has no size" % flag)
            const("uint32_t", size_name, size)
        if offset_name:
            if offset is None:
                fail("flag 0x%x has no length offset" % flag)
            const("uint32_t", offset_name, offset)
    const("uint32_t", "kBlockCodePageOffset", int(code_page_rec.group(2)), "Offset of the u32 code page in BlockCodePageRec.")
    out.append("")
    return out


def main():
    if len(sys.argv) not in (2, 3):
        fail(__doc__.strip().splitlines()[2])
    with open(sys.argv[1], encoding="utf-8") as f:
        document = f.read()
    target = sys.argv[2] if len(sys.argv) == 3 else "hostdoc/host_format.h"
    with open(target, encoding="utf-8") as f:
        header = f.read().split("\n")
    body = transcribe(document)
    doc_header_size = int(re.search(r"\*`HostDocHeaderRec`\* \((\d+) bytes", document).group(1))
    if "constexpr uint32_t kHostDocHeaderSize = %d;" % doc_header_size not in header:
        fail("kHostDocHeaderSize in %s is not %d" % (target, doc_header_size))
    if BEGIN in header:
        b = header.index(BEGIN)
        e = header.index(END)
        header = header[:b + 1] + body + header[e:]
    else:
        header = header[:-1] + ["", BEGIN] + body + [END, ""] if header[-1] == "" else header + ["", BEGIN] + body + [END, ""]
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(header))


if __name__ == "__main__":
    main()
