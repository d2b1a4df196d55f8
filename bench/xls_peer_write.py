#!/usr/bin/python3
"""The peer of bench_xls_writer: reads the workbook our writer made with xlrd, writes the same
cells (numbers, texts, the date column's format) with xlwt, timed in process, and reads xlwt's
file back to check that both files hold the same values.
Usage: xls_peer_write.py OURS.xls OUT.xls
Prints: <xlwt seconds> <rows> <columns> <same values: 1 or 0> <peak resident MB of the write>"""
import sys
import time

import xlrd
import xlwt


def peak_resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def cells_of(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        rows.append([(c.ctype, c.value) for c in sheet.row(r)])
    return rows, sheet.nrows, sheet.ncols


def main():
    ours, out = sys.argv[1], sys.argv[2]
    rows, nrows, ncols = cells_of(ours)
    date_style = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    start = time.perf_counter()
    book = xlwt.Workbook()
    sheet = book.add_sheet("Trial")
    for r, row in enumerate(rows):
        for c, (kind, value) in enumerate(row):
            if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT):
                sheet.write(r, c, value)
            elif kind == xlrd.XL_CELL_DATE:
                sheet.write(r, c, value, date_style)
    book.save(out)
    seconds = time.perf_counter() - start
    peak_mb = peak_resident_mb()

    def values(rows_):
        return [[v for k, v in row if k not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)] for row in rows_]

    theirs, _, _ = cells_of(out)
    same = 1 if values(theirs) == values(rows) else 0
    print("%.6f %d %d %d %.1f" % (seconds, nrows, ncols, same, peak_mb))


if __name__ == "__main__":
    main()
