#!/usr/bin/python3
"""Walks a book file (.qwb) record by record with struct, written from the format's own
description, and prints what it holds. Exits with status 1 and a message on the first thing
that does not add up: a bad header, a record outside its level, a length that disagrees with its
fields, a file length, page directory or column directory that points anywhere but where it
should.

    decode_book.py FILE
    decode_book.py --twin FILE OUT           the same book in the other byte order
    decode_book.py --damage KIND FILE OUT    a damaged copy (see DAMAGES)

The twin is made from the decoder's own walk: every int16, int32 and double it read is
reversed in place, so a field the walk does not read would stay unswapped and the twin would
not read back.
"""

import struct
import sys

MAGIC = b"QWB\x01DBB\x00"
MISSING = -1e307


class Fault(Exception):
    pass


class Reader:
    def __init__(self, data, order):
        self.data = data
        self.order = order
        self.pos = 0
        self.numbers = []  # (offset, size) of every number of more than one byte read
        self.records = []  # (offset, type, length) of every record

    def take(self, fmt):
        size = struct.calcsize(self.order + fmt)
        if self.pos + size > len(self.data):
            raise Fault("read past the end at offset %d" % self.pos)
        values = struct.unpack_from(self.order + fmt, self.data, self.pos)
        at = self.pos
        for code in fmt:
            width = struct.calcsize(self.order + code)
            if width > 1:
                self.numbers.append((at, width))
            at += width
        self.pos += size
        return values if len(values) > 1 else values[0]

    def raw(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Fault("read of %d bytes past the end at offset %d" % (n, self.pos))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def short_text(self):
        n = self.take("B")
        return self.raw(n).decode("utf-8", "replace")

    def long_text(self):
        n = self.take("i")
        if n < 0:
            raise Fault("negative long text length")
        return self.raw(n).decode("utf-8", "replace")


def number(x):
    return "*" if x <= MISSING * 0.999999 else "%.10g" % x


def code_bytes(width, m):
    return {2: (m + 3) // 4, 4: (m + 1) // 2, 8: m, 16: 2 * m, 32: 4 * m}[width]


def stored_length(width, m):
    # Integer division truncating toward zero, as the format counts it.
    def trunc(a, b):
        return int(a / b)
    return {2: trunc(m - 1, 4) + 10, 4: trunc(m - 1, 2) + 10, 8: m + 9, 16: 2 * m + 9, 32: 4 * m + 9}[width]


def fits(width, codes):
    return {2: codes <= 3, 4: codes <= 15, 8: codes <= 255, 16: codes <= 65535, 32: True}[width]


def unpack_codes(raw, width, m, order):
    if width in (2, 4):
        per = 8 // width
        mask = (1 << width) - 1
        return [(raw[j // per] >> (width * (j % per))) & mask for j in range(m)]
    if width == 8:
        return list(raw[:m])
    fmt = order + ("H" if width == 16 else "i") * m
    return list(struct.unpack(fmt, raw))


def decode(data, out):
    if data[:8] != MAGIC:
        raise Fault("not a book: bad magic")
    mark = struct.unpack_from("<h", data, 8)[0]
    if mark == 1:
        order = "<"
    elif mark == 256:
        order = ">"
    else:
        raise Fault("bad byte-order mark %d" % mark)
    r = Reader(data, order)
    r.numbers.append((8, 2))
    r.pos = 10
    books = r.take("h")
    out.append("books %d" % books)

    level = None  # None, "book", "page", "column"
    page_directory = []
    page_starts = []
    column_directory = []
    column_starts = []
    page = {}
    column = {}
    expected_length = None
    books_read = 0

    while r.pos < len(data):
        at = r.pos
        rtype, length = r.take("h"), r.take("i")
        r.records.append((at, rtype, length))
        if rtype <= 0 or length < 0:
            raise Fault("corrupt record header at %d" % at)
        start = r.pos
        end = start + length
        book_records = (3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 48, 49, 50)
        if rtype == 1:
            if level is not None:
                raise Fault("book start inside a book at %d" % at)
            level = "book"
            pages, expected_length = r.take("i"), r.take("i")
            if length != 8:
                raise Fault("record 1 length %d" % length)
            out.append("book pages=%d length=%d" % (pages, expected_length))
        elif rtype == 2:
            if level != "book":
                raise Fault("book end outside a book at %d" % at)
            level = None
            books_read += 1
        elif rtype in book_records:
            if level != "book":
                raise Fault("book record %d outside the book level at %d" % (rtype, at))
            if rtype == 3:
                page_directory = [r.take("i") for _ in range(length // 4)]
                if length != 4 * pages:
                    raise Fault("page directory of %d bytes for %d pages" % (length, pages))
            elif rtype == 4:
                out.append("book created %s" % number(r.take("d")))
            elif rtype == 5:
                out.append("book window %d %d %d %d" % tuple(r.take("h") for _ in range(4)))
            elif rtype == 6:
                out.append("book current page %d" % r.take("i"))
            elif rtype in (7, 9, 10):
                out.append("book flag %d" % rtype)
            elif rtype == 8:
                decode_tab_factor(r, out)
            r.pos = end
        elif rtype == 16:
            if level != "book":
                raise Fault("page start outside a book at %d" % at)
            level = "page"
            page_starts.append(at)
            page = {"margins": False}
            sheet_type, columns, rows = r.take("B"), r.take("i"), r.take("i")
            missing = r.take("d")
            flags = [r.take("B") for _ in range(4)]
            name = r.short_text()
            if length != 22 + len(name.encode()):
                raise Fault("record 16 length %d" % length)
            page.update(type=sheet_type, columns=columns, rows=rows)
            column_directory = []
            column_starts = []
            out.append('page "%s" type=%d columns=%d rows=%d missing=%s flags=%s'
                       % (name, sheet_type, columns, rows, number(missing), "".join(map(str, flags))))
        elif rtype == 17:
            if level != "page":
                raise Fault("page end outside a page at %d" % at)
            if column_directory != column_starts or len(column_starts) != page["columns"]:
                raise Fault("column directory %s does not point at the column starts %s"
                            % (column_directory, column_starts))
            level = "book"
        elif rtype == 64:
            if level != "page":
                raise Fault("column start outside a page at %d" % at)
            level = "column"
            column_starts.append(at)
            ctype = r.take("b")
            count = r.take("i")
            name = r.short_text()
            settings = [r.take("B") for _ in range(7)]
            if length != 13 + len(name.encode()):
                raise Fault("record 64 length %d" % length)
            column = {"type": ctype, "count": count}
            out.append('column "%s" type=%d values=%d format=%d width=%d just=%d date=%d base=%d prot=%d lock=%d'
                       % ((name, ctype, count) + tuple(settings)))
        elif rtype == 65:
            if level != "column":
                raise Fault("column end outside a column at %d" % at)
            level = "page"
        elif level == "page" and rtype < 64 or rtype in (128, 129, 130):
            if level != "page":
                raise Fault("page record %d outside a page at %d" % (rtype, at))
            decode_page_record(r, rtype, length, page, out)
            if rtype == 18:
                column_directory = page.pop("directory")
            r.pos = end
        elif 64 < rtype < 128:
            if level != "column":
                raise Fault("column record %d outside a column at %d" % (rtype, at))
            if rtype == 96:
                # The packed forms state one byte more than follows when there are no values;
                # the codes that are there are read, not the stated length.
                m, levels, kind = r.take("i"), r.take("i"), r.take("B")
                codes = levels + 1 if page["type"] == 5 and page["margins"] else levels
                width = next((w for w in (2, 4, 8, 16, 32)
                              if fits(w, codes) and stored_length(w, m) == length), None)
                if width is None:
                    raise Fault("factor codes of length %d match no width" % length)
                if m != column["count"]:
                    raise Fault("factor codes count %d for a column of %d values" % (m, column["count"]))
                if width in (16, 32):
                    values = [r.take("H" if width == 16 else "i") for _ in range(m)]
                else:
                    values = unpack_codes(r.raw(code_bytes(width, m)), width, m, order)
                out.append("  codes width=%d levels=%d kind=%d: %s"
                           % (width, levels, kind, " ".join(map(str, values[:12]))))
                end = r.pos
            else:
                decode_column_record(r, rtype, length, column, out)
            r.pos = end
        else:
            raise Fault("record %d at the wrong level at %d" % (rtype, at))
        if r.pos != end:
            raise Fault("record %d at %d holds %d bytes, its length says %d"
                        % (rtype, at, r.pos - start, length))

    if level is not None or books_read != books:
        raise Fault("the file ends inside a book")
    if expected_length != len(data):
        raise Fault("record 1 says %d bytes, the file has %d" % (expected_length, len(data)))
    if page_directory != page_starts:
        raise Fault("page directory %s does not point at the page starts %s" % (page_directory, page_starts))
    out.append("ok")
    return r


def check(length, fields, rtype):
    if length != fields:
        raise Fault("record %d length %d, its fields take %d" % (rtype, length, fields))


def decode_tab_factor(r, out):
    start = r.pos
    table = r.short_text()
    margins, ctype = r.take("B"), r.take("B")
    name, description = r.short_text(), r.short_text()
    date_byte, characters = r.take("B"), r.take("B")
    levels, held_values, held_labels, kind = r.take("i"), r.take("i"), r.take("i"), r.take("B")
    values, labels = [], []
    if held_values:
        r.take("B")
        values = [r.take("d") for _ in range(levels)]
    if held_labels:
        r.take("B")
        labels = [r.short_text() for _ in range(levels)]
    out.append('tab factor "%s" table="%s" levels=%d labels=%s bytes=%d'
               % (name, table, levels, ",".join(labels), r.pos - start))


def decode_page_record(r, rtype, length, page, out):
    if rtype == 18:
        page["directory"] = [r.take("i") for _ in range(length // 4)]
        check(length, 4 * page["columns"], rtype)
    elif rtype == 20:
        ways, margins, option = r.take("B"), r.take("B"), r.take("B")
        page["margins"] = margins == 1
        out.append("table ways=%d margins=%d option=%d" % (ways, margins, option))
    elif rtype == 19:
        name = r.short_text()
        kind = r.take("B")
        check(length, len(name.encode()) + 2, rtype)
        out.append('structure "%s" kind=%d' % (name, kind))
    elif rtype == 36:
        check(length, page["columns"], rtype)
        out.append("hidden %s" % "".join(str(b) for b in r.raw(length)))
    elif rtype == 24:
        count = r.take("i")
        text = r.raw(r.take("i")) if count > 0 else b""
        check(length, 4 + (4 + len(text) if count > 0 else 0), rtype)
        out.append("description %d %s" % (count, text.split(b"\0")[:count]))
    elif rtype == 25:
        out.append("focus %d %d" % (r.take("i"), r.take("i")))
    elif rtype == 26:
        kind = r.take("B")
        name = r.short_text()
        members = []
        if kind == 0:
            members = [r.short_text() for _ in range(r.take("i"))]
        out.append('pointer "%s" kind=%d %s' % (name, kind, ",".join(members)))
    elif rtype == 33:
        out.append("frozen %d" % r.take("i"))
    elif rtype == 34:
        name = r.short_text()
        rows = r.take("i")
        bits = r.raw((rows - 1) // 8 + 1 if rows > 0 else 1 if rows == 0 else 0)
        check(length, 5 + len(name.encode()) + len(bits), rtype)
        if rows != page["rows"]:
            raise Fault("restriction of %d rows on a page of %d" % (rows, page["rows"]))
        flags = "".join("1" if bits[i // 8] >> (i % 8) & 1 else "0" for i in range(rows))
        out.append('restriction "%s" rows=%d %s' % (name, rows, flags))
    elif rtype == 130:
        fields = [r.take("i") for _ in range(3)] + [r.take("h") for _ in range(4)]
        size = r.take("i")
        text = r.raw(r.take("i")).decode() if size > 0 else ""
        out.append("note page=%d row=%d column=%d %s" % (fields[0], fields[1], fields[2], text))
    elif rtype == 23:
        first = r.take("i")
        if first > 0:
            r.raw(r.take("i"))
        title = r.short_text()
        second = r.take("i")
        if second > 0:
            r.raw(r.take("i"))
        out.append('title "%s" %d %d' % (title, first, second))
    elif rtype == 29:
        out.append("page created %s" % number(r.take("d")))
    elif rtype == 37:
        out.append("page iprint %d" % r.take("B"))
    elif rtype in (35, 39, 40, 128, 129):
        check(length, 0, rtype)


def decode_column_record(r, rtype, length, column, out):
    if rtype == 81:
        m = r.take("i")
        check(length, 8 * m + 4, rtype)
        if m != column["count"]:
            raise Fault("%d numbers for a column of %d values" % (m, column["count"]))
        values = [r.take("d") for _ in range(m)]
        out.append("  numbers " + " ".join(number(v) for v in values[:12]))
    elif rtype == 82:
        m = r.take("i")
        longest = r.take("B")
        texts = [r.short_text() for _ in range(m)]
        check(length, 5 + m + sum(len(t.encode()) for t in texts), rtype)
        if longest != max([len(t.encode()) for t in texts] + [0]):
            raise Fault("longest text %d" % longest)
        out.append("  texts " + "|".join(texts[:12]))
    elif rtype == 83:
        m = r.take("i")
        longest = r.take("i")
        texts = [r.long_text() for _ in range(m)]
        check(length, 8 + 4 * m + sum(len(t.encode()) for t in texts), rtype)
        out.append("  long texts longest=%d %s" % (longest, "|".join(t[:20] for t in texts[:12])))
    elif rtype == 97:
        k = r.take("i")
        fmt = r.take("B")
        values = [r.take("d") for _ in range(k)]
        check(length, 8 * k + 5, rtype)
        out.append("  level values format=%d %s" % (fmt, " ".join(number(v) for v in values[:12])))
    elif rtype == 98:
        k = r.take("i")
        longest = r.take("B")
        labels = [r.short_text() for _ in range(k)]
        check(length, 5 + k + sum(len(t.encode()) for t in labels), rtype)
        out.append("  labels longest=%d %s" % (longest, "|".join(labels[:12])))
    elif rtype == 66:
        out.append("  decimals %d" % r.take("B"))
    elif rtype == 113:
        out.append("  description %s" % r.short_text())
    elif rtype == 114:
        out.append("  bounds %s %s" % (number(r.take("d")), number(r.take("d"))))
    elif rtype == 117:
        out.append("  created %s" % number(r.take("d")))
    elif rtype in (99, 122):
        out.append("  %s %d" % ("reference" if rtype == 99 else "colour source", r.take("i")))
    elif rtype == 101:
        out.append("  level colours " + " ".join("%d" % r.take("i") for _ in range(length // 4)))
    elif rtype == 112:
        mode = r.take("B")
        out.append("  calculation %d %s" % (mode, r.long_text()))
    elif rtype == 115:
        palette, reversed_ = r.take("B"), r.take("B")
        out.append("  scale %d %d %s" % (palette, reversed_, " ".join(number(r.take("d")) for _ in range(3))))
    elif rtype == 116:
        out.append("  rules " + " ".join("%d:%s:%d" % (r.take("B"), number(r.take("d")), r.take("i"))
                                         for _ in range(3)))
    elif rtype == 119:
        out.append("  level value %s" % number(r.take("d")))
    elif rtype == 123:
        out.append("  colours %d %d" % (r.take("i"), r.take("i")))
    elif rtype == 120:
        k = r.take("i")
        check(length, 4 + 12 * k, rtype)
        out.append("  cell colours " + " ".join("%d:%d:%d" % (r.take("i"), r.take("i"), r.take("i"))
                                                for _ in range(k)))


def twin(data):
    walk = decode(data, [])
    out = bytearray(data)
    for at, size in walk.numbers:
        out[at:at + size] = out[at:at + size][::-1]
    return bytes(out)


def first(walk, rtype, nth=0):
    found = [record for record in walk.records if record[1] == rtype]
    if len(found) <= nth:
        raise Fault("no record %d to damage" % rtype)
    return found[nth]


def damage(kind, data):
    """The damaged files of the reader's fault table; numbers little-endian as written."""
    walk = decode(data, [])
    out = bytearray(data)
    if kind == "unknown-record":
        # A record of a type no reader knows, before the first page (offsets are not moved:
        # a reader does not follow them).
        at = first(walk, 16)[0]
        return bytes(out[:at] + struct.pack("<hi", 200, 3) + b"new" + out[at:])
    if kind == "cut-in-page":
        # Inside the ninth column of the first page, past its start.
        at = first(walk, 64, 8)[0]
        return bytes(out[:at + 9])
    if kind == "bad-magic":
        out[1] = ord("X")
        return bytes(out)
    if kind == "bad-mark":
        struct.pack_into("<h", out, 8, 2)
        return bytes(out)
    if kind in ("rows-2g", "rows-max"):
        at = first(walk, 16)[0] + 6 + 1 + 4
        struct.pack_into("<I", out, at, 0x80000000 if kind == "rows-2g" else 0x7fffffff)
        return bytes(out)
    if kind == "factor-length":
        # A length that no code width gives for the record's values and levels.
        at, _, length = first(walk, 96)
        m, levels = struct.unpack_from("<ii", data, at + 6)
        wrong = length + 1
        while any(fits(w, levels) and stored_length(w, m) == wrong for w in (2, 4, 8, 16, 32)):
            wrong += 1
        struct.pack_into("<i", out, at + 2, wrong)
        return bytes(out)
    if kind == "cut-after-second-page":
        ends = [record for record in walk.records if record[1] == 17]
        at = ends[1][0] + 6
        return bytes(out[:at])
    raise Fault("no damage called %s" % kind)


DAMAGES = ("unknown-record", "cut-in-page", "bad-magic", "bad-mark", "rows-2g", "rows-max", "factor-length",
           "cut-after-second-page")


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--twin" or len(args) == 4 and args[0] == "--damage":
        with open(args[-2], "rb") as f:
            data = f.read()
        try:
            made = twin(data) if args[0] == "--twin" else damage(args[1], data)
        except Fault as fault:
            print("FAULT: %s" % fault)
            return 1
        with open(args[-1], "wb") as f:
            f.write(made)
        return 0
    if len(args) != 1:
        print(__doc__)
        return 2
    with open(args[0], "rb") as f:
        data = f.read()
    out = []
    try:
        decode(data, out)
    except Fault as fault:
        print("\n".join(out))
        print("FAULT: %s" % fault)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
