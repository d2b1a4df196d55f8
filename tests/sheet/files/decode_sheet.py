#!/usr/bin/python3
"""Walks a single-sheet file (.qsh) of version 1, 2 or 3 with struct, written from the format's
own description, and prints what it holds, one line per field group. Exits with status 1 and a
message on the first thing that does not add up: an unknown magic or sheet type, a column record
of an unknown type, a count that runs past the end, or bytes left over after the last section.

    decode_sheet.py FILE
"""

import struct
import sys

MAGICS = {53315331: 1, 53325332: 2, 54415441: 3}
MISSING_BYTES = bytes.fromhex("3374AC3C1F7BACFF")
SECTION_BITS = [1, 2, 3, 4, 5, 6, 9, 10, 12, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 28]
KNOWN_BITS = set(SECTION_BITS) | {7, 11, 13, 26, 29}


class Fault(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        fmt = "<" + fmt
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise Fault("read past the end at offset %d" % self.pos)
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]

    def int(self):
        return self.take("i")

    def count(self, what):
        n = self.int()
        if n < 0 or n > len(self.data):
            raise Fault("bad %s count %d at offset %d" % (what, n, self.pos - 4))
        return n

    def double(self):
        raw = self.raw(8)
        if raw == MISSING_BYTES:
            return None
        return struct.unpack("<d", raw)[0]

    def raw(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Fault("read of %d bytes past the end at offset %d" % (n, self.pos))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def text(self):
        n = self.int()
        if n < 0:
            raise Fault("negative text length at offset %d" % (self.pos - 4))
        return self.raw(n).decode("utf-8", "replace")


def number(x):
    if x is None:
        return "*"
    if x != x or x in (float("inf"), float("-inf")) or x <= -1e36:
        # Anything else that a reader would take as missing must have been written as -1e307.
        raise Fault("a missing value not written as -1e307: %r" % x)
    return "%.10g" % x


def decode_column(r, out, version, sheet):
    kind = r.int()
    length = r.count("value")
    name = r.text()
    fields = ["column \"%s\" type=%d values=%d" % (name, kind, length)]
    if version >= 3:
        fields.append("desc=\"%s\"" % r.text())
    fields.append("format=%d width=%d" % (r.int(), r.int()))
    if version >= 2:
        fields.append("just=%d" % r.int())
    if version >= 3:
        fields.append("date=%d attr=%d" % (r.int(), r.int()))
        calc = r.text()
        fields.append("calc=%r" % calc)
    out.append(" ".join(fields))
    if kind == 21:
        out.append("  restriction " + " ".join(str(r.int()) for _ in range(length)))
        return True
    if kind == 2:
        levels, nvalues, nlabels = r.int(), r.int(), r.int()
        line = "  factor levels=%d values=%d labels=%d" % (levels, nvalues, nlabels)
        if version >= 2:
            line += " kind=%d" % r.int()
        out.append(line)
        if nvalues > 0:
            out.append("  decimals %d" % r.int())
        if nlabels > 0:
            out.append("  label width %d" % r.int())
        if nvalues > 0:
            out.append("  level values " + " ".join(number(r.double()) for _ in range(levels)))
        if nlabels > 0:
            out.append("  labels " + "|".join(r.text() for _ in range(levels)))
        out.append("  codes " + " ".join(number(r.double()) for _ in range(length)))
        return False
    if kind in (3, -3):
        out.append("  longest %d" % r.int())
        out.append("  texts " + "|".join(r.text() for _ in range(length)))
        return False
    if kind in (1, 4, 5, 6, 7, 8, 22, -4):
        if kind == 8 and sheet["level_double"]:
            out.append("  level value %s" % number(r.double()))
        out.append("  decimals %d" % r.int())
        out.append("  numbers " + " ".join(number(r.double()) for _ in range(length)))
        return False
    raise Fault("unknown column type %d" % kind)


def decode_section(r, out, bit):
    if bit == 1:
        for _ in range(r.count("note")):
            row, column = r.int(), r.int()
            rect = r.take("4h")
            kind = r.int()
            text = r.text() if kind > 0 else ""
            out.append("note row=%d column=%d rect=%s kind=%d %s" % (row, column, list(rect), kind, text))
    elif bit == 2:
        out.append("analysis present")
        raise Fault("analysis section not expected")
    elif bit == 3:
        total = r.int()
        lines = []
        if total > 0:
            lines = [r.text() for _ in range(r.count("line"))]
            if sum(len(x.encode()) + 1 for x in lines) != total:
                raise Fault("description length %d disagrees with its lines" % total)
        out.append("description %d %s" % (total, lines))
    elif bit == 4:
        out.append("focus %d %d" % (r.int(), r.int()))
    elif bit == 5:
        for _ in range(r.count("pointer")):
            kind = r.int()
            name = r.text()
            members = [r.text() for _ in range(r.count("member"))] if kind == 0 else []
            out.append("pointer \"%s\" kind=%d %s" % (name, kind, ",".join(members)))
    elif bit == 6:
        out.append("window %d %d %d %d" % r.take("4i"))
    elif bit == 9:
        setting = r.int()
        out.append("conditional formats setting=%d" % setting)
        for _ in range(r.count("column")):
            column = r.int()
            rules = []
            for _ in range(3):
                rules.append("%d:%s:%d" % (r.int(), number(r.double()), r.int()))
            out.append("  condition column=%d %s" % (column, " ".join(rules)))
    elif bit == 10:
        for _ in range(r.count("bound")):
            out.append("bounds column=%d %s %s" % (r.int(), number(r.double()), number(r.double())))
    elif bit == 12:
        for _ in range(r.count("column")):
            column, kind, colour = r.int(), r.int(), r.int()
            values = " ".join(number(r.double()) for _ in range(3))
            out.append("background column=%d kind=%d colour=%d %s" % (column, kind, colour, values))
    elif bit == 14:
        created = r.double()
        dates = [number(r.double()) for _ in range(r.count("date"))]
        out.append("created %s %s" % (number(created), " ".join(dates)))
    elif bit == 15:
        out.append("frozen %d" % r.int())
    elif bit == 16:
        for _ in range(r.count("saved restriction")):
            name = r.text()
            rows = r.count("row")
            flags = r.raw(rows // 8 + 1)
            bits = "".join(str((flags[j // 8] >> (j % 8)) & 1) for j in range(rows))
            out.append("saved restriction \"%s\" rows=%d %s" % (name, rows, bits))
    elif bit == 18:
        out.append("page name \"%s\"" % r.text())
    elif bit == 19:
        out.append("column factor \"%s\" kind=%d date=%d decimals=%d" % (r.text(), r.int(), r.int(), r.int()))
    elif bit == 20:
        for _ in range(r.count("reference")):
            out.append("reference column=%d level=%d" % (r.int(), r.int()))
    elif bit == 21:
        for _ in range(r.count("column")):
            column = r.int()
            entries = [r.take("3i") for _ in range(r.count("entry"))]
            out.append("cell colours column=%d %s" % (column, " ".join("%d:%d:%d" % e for e in entries)))
    elif bit == 22:
        setting = r.int()
        columns = ["%d:%d" % (r.int(), r.int()) for _ in range(r.count("column"))]
        out.append("iprint %d %s" % (setting, " ".join(columns)))
    elif bit == 23:
        out.append("hidden " + " ".join(str(r.int()) for _ in range(r.count("column"))))
    elif bit == 24:
        for _ in range(r.count("column")):
            column, source = r.int(), r.int()
            line = "factor colours column=%d source=%d" % (column, source)
            if out_kinds.get(column) == 2:
                colours = [r.int() for _ in range(r.count("colour"))]
                line += " colours=%s" % ",".join("%06X" % c for c in colours)
            out.append(line)
    elif bit == 28:
        for _ in range(r.count("column")):
            out.append("column colours column=%d text=%d background=%d" % (r.int(), r.int(), r.int()))


out_kinds = {}


def decode(data):
    r = Reader(data)
    out = []
    first = r.int()
    if first not in MAGICS:
        raise Fault("no version magic: %d" % first)
    version = MAGICS[first]
    sheet_type = r.int()
    if sheet_type not in range(1, 7):
        raise Fault("bad sheet type %d" % sheet_type)
    columns = r.count("column")
    rows = r.count("row")
    missing = r.double()
    line = "version %d type=%d columns=%d rows=%d missing=%s" % (version, sheet_type, columns, rows,
                                                                    number(missing))
    if missing is not None:
        raise Fault("the header's missing value is not -1e307")
    flags = 0
    if version >= 2:
        line += " show_restricted=%d" % r.int()
    if version >= 3:
        protected = r.int()
        flags = r.take("I")
        engine = r.int()
        pointer = r.int()
        if engine != 0 or pointer != 0:
            raise Fault("engine flag or variate pointer length not 0")
        line += " protected=%d flags=%08X" % (protected, flags)
    out.append(line)
    for bit in range(32):
        if flags & (1 << bit) and bit not in KNOWN_BITS:
            raise Fault("flag bit %d is never written" % bit)
    sheet = {"level_double": False}
    if sheet_type in (2, 3):
        out.append("structure \"%s\" kind=%d" % (r.text(), r.int()))
    elif sheet_type == 5:
        ways = r.int()
        line = "table ways=%d" % ways
        if version >= 3:
            line += " margins=%d" % r.int()
            if ways >= 2:
                line += ",%d" % r.int()
        in_columns = bool(flags & (1 << 29))
        if ways >= 2 and not in_columns:
            structure = r.text()
            table_kind = r.int()
            line += " structure=\"%s\" kind=%d column_factor=\"%s\"" % (structure, table_kind, r.text())
            sheet["level_double"] = table_kind == 3
        out.append(line)
    restriction_seen = False
    for number_ in range(1, columns + 1):
        if restriction_seen:
            raise Fault("a column record after the restriction column")
        kind_at = r.pos
        kind = struct.unpack_from("<i", data, kind_at)[0]
        out_kinds[number_] = kind
        restriction_seen = decode_column(r, out, version, sheet)
    for bit in SECTION_BITS:
        if flags & (1 << bit):
            decode_section(r, out, bit)
    if r.pos != len(data):
        raise Fault("%d bytes left after the last section" % (len(data) - r.pos))
    out.append("ok")
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        lines = decode(data)
    except Fault as fault:
        print("FAULT: %s" % fault)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
