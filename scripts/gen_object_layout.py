#!/usr/bin/env python3
"""Generates the layout constants of OLE object items, control object data and fixed objects.

usage: scripts/gen_object_layout.py DESCRIPTION [OUTPUT]

DESCRIPTION is the markdown document that describes OLE objects, control objects and fixed
objects. OUTPUT (default: reader/content/object_layout.h beside this script's parent) is rewritten
whole with the 42-byte item header of an OLE object as a byte template (its constant fields filled
in, its three variable fields at their offsets), the size of the item data beyond the storage, the
header of the control object data, the fields of a fixed object that the reader uses and the kinds
a fixed-object list accepts.

Before writing anything the script checks each table: offsets rise, every field's width reaches
the next field's offset, and the figures the text gives (42-byte header, 36-byte head) agree.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown_tables  # noqa: E402

TOOL = "scripts/gen_object_layout.py"
WIDTH = {"u8": 1, "u16": 2, "i16": 2, "u32": 4, "i32": 4}


def fail(message):
    sys.exit(f"{TOOL}: {message}")


def width_of(type_cell):
    """Bytes of a field: a type name, "N bytes", or several types separated by commas."""
    m = re.fullmatch(r"(\d+) bytes", type_cell)
    if m:
        return int(m.group(1))
    parts = [p.strip() for p in type_cell.split(",")]
    if all(p in WIDTH for p in parts):
        return sum(WIDTH[p] for p in parts)
    return None  # a size that depends on the data


def fixed_rows(rows, what):
    """(offset, width, type, meaning) of the rows with a plain offset, checked to follow each other."""
    out = []
    for cells in rows:
        if not re.fullmatch(r"\d+", cells[0]):
            continue
        offset, width = int(cells[0]), width_of(cells[1])
        if out and out[-1][1] is not None and out[-1][0] + out[-1][1] != offset:
            fail(f"{what}: the field at {out[-1][0]} does not reach offset {offset}")
        out.append((offset, width, cells[1], cells[2]))
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "reader", "content", "object_layout.h")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    part = markdown_tables.section(lines, "OLE objects, control objects and fixed objects", TOOL)
    text = "\n".join(part)

    # The OLE object data: the header up to the storage.
    ole = fixed_rows(markdown_tables.table_rows(part, r"^OLE object data", TOOL), "OLE object data")
    header_size = next(o for o, w, t, m in ole if w is None)
    m = re.search(r"The first (\d+) bytes are the header `ObjItemHeaderRec`; the item's `hostSize` is S \+ (\d+)", text)
    if not m or int(m.group(1)) != header_size:
        fail("the header size of the OLE object data does not agree with its table")
    overhead = int(m.group(2))
    template = [0] * header_size
    variable = {}
    class_name = None
    for offset, width, type_cell, meaning in ole:
        if offset >= header_size:
            break
        value = None
        if re.fullmatch(r"S \+ (\d+): .*", meaning):
            bias = int(re.match(r"S \+ (\d+)", meaning).group(1))
            if bias + 4 != overhead:
                fail("the size field does not count the bytes after itself")
            variable["kOleItemSizeOffset"] = offset
        elif meaning.startswith("item number"):
            variable["kOleItemNumberOffset"] = offset
        elif meaning == "S":
            variable["kOleItemStorageSizeOffset"] = offset
        elif type_cell in WIDTH:
            m = re.match(r"(0x[0-9A-Fa-f]+|\d+)", meaning)
            if not m:
                fail(f"OLE object data: no value at offset {offset}")
            value = int(m.group(1), 0)
        elif re.fullmatch(r"\d+ bytes", type_cell):
            q = re.match(r'"([^"]+)"', meaning)
            if q:
                class_name = q.group(1)
                if len(class_name) != width:
                    fail("the class name does not fill its field")
                template[offset:offset + width] = list(class_name.encode("ascii"))
            else:
                values = [int(v, 0) for v in re.findall(r"0x[0-9A-Fa-f]+", meaning)]
                if len(values) != width:
                    fail(f"OLE object data: {width} bytes at {offset}, {len(values)} values")
                template[offset:offset + width] = values
        if value is not None:
            for k in range(width):
                template[offset + k] = (value >> (8 * k)) & 0xFF
    if class_name is None or len(variable) != 3:
        fail("OLE object data: the class name or a variable field is missing")

    # Control object data: the header's constant version and size.
    control = fixed_rows(markdown_tables.table_rows(part, r"^`ControlObjectDataRec`", TOOL), "ControlObjectDataRec")
    version = int(re.search(r"(\d+)$", control[0][3]).group(1))
    control_header = int(re.search(r"(\d+)$", control[1][3]).group(1))
    if control[-1][0] + control[-1][1] != control_header:
        fail("ControlObjectDataRec: the header fields do not fill its size")

    # Fixed objects.
    fixed = fixed_rows(markdown_tables.table_rows(part, r"^`FixedObjectRec`", TOOL), "FixedObjectRec")
    head = int(re.search(r"`FixedObjectRec`: a (\d+)-byte head", text).group(1))
    if fixed[-1][0] != head:
        fail("FixedObjectRec: the data do not begin after the head")
    by_meaning = {}
    for offset, width, type_cell, meaning in fixed:
        by_meaning[meaning.split(":")[0]] = offset
    kinds_cell = next(m for o, w, t, m in fixed if m.startswith("kind"))
    kinds = [int(k, 16) for k in re.findall(r"0x([0-9A-F]{4})", kinds_cell.split(", or ")[0])]
    limit = int(re.search(r"host kind below 0x([0-9A-F]{4})", kinds_cell).group(1), 16)
    m = re.search(r"an extension exists when E >= (\d+)", text)
    z = re.search(r"its u32 at (\d+) is the z value", text)
    if not m or not z:
        fail("FixedObjectRec: the extension's size or z value is missing")

    with open(output, "w", encoding="utf-8") as f:
        f.write("// Generated by scripts/gen_object_layout.py; edit the script or its source, not this file.\n")
        f.write("// The layout of OLE object items, control object data and fixed-position objects.\n")
        f.write("#pragma once\n#include <cstdint>\n\n")
        f.write("// The item header of an OLE object, its constant fields filled in.\n")
        f.write(f"constexpr uint32_t kOleItemHeaderSize = {header_size};\n")
        f.write(f"constexpr uint8_t kOleItemHeaderTemplate[kOleItemHeaderSize] = {{\n")
        for i in range(0, header_size, 14):
            f.write("    " + ", ".join(f"0x{b:02X}" for b in template[i:i + 14]) + ",\n")
        f.write("};\n")
        for name, offset in variable.items():
            f.write(f"constexpr uint32_t {name} = {offset};\n")
        f.write(f"// The item data beyond the storage: the header, two zero u32 and the size in pixels.\n")
        f.write(f"constexpr uint32_t kOleItemOverhead = {overhead};\n\n")
        f.write(f"constexpr uint32_t kControlDataVersion = {version};\n")
        f.write(f"constexpr uint32_t kControlHeaderSize = {control_header};\n\n")
        f.write(f"constexpr uint32_t kFixedHeadSize = {head};\n")
        f.write(f"constexpr uint32_t kFixedExtensionSizeOffset = {by_meaning['E']};\n")
        f.write(f"constexpr uint32_t kFixedKindOffset = {by_meaning['kind']};\n")
        f.write(f"constexpr uint32_t kFixedDataSizeOffset = {by_meaning['D']};\n")
        f.write(f"constexpr uint32_t kFixedMinExtension = {m.group(1)};\n")
        f.write(f"constexpr uint32_t kFixedZOffset = {z.group(1)};  // in the extension\n")
        f.write(f"// Kinds of the host's own lie below this; of the shared kinds, a fixed-object list takes these.\n")
        f.write(f"constexpr uint16_t kFixedHostKindLimit = 0x{limit:04X};\n")
        f.write(f"constexpr uint16_t kFixedSharedKinds[{len(kinds)}] = {{" + ", ".join(f"0x{k:04X}" for k in kinds) + "};\n")


if __name__ == "__main__":
    main()
