#!/usr/bin/python3
"""Reads an .xls file with xlrd and prints what it holds, one line per sheet and per cell:
sheet<TAB>name<TAB>rows<TAB>columns, then row<TAB>column<TAB>kind<TAB>value<TAB>format, where
kind is xlrd's cell type name and format the number format string of the cell's XF ('-' when
xlrd reads no formats from this BIFF version), then note<TAB>row<TAB>column<TAB>text for each
cell note xlrd finds (Excel 97 only). Line feeds and tabs in texts print as \\n and \\t.
With --xlsx-notes, reads an .xlsx workbook with openpyxl and prints only the sheet and note
lines.
Usage: xls_writer_peer.py FILE | xls_writer_peer.py --xlsx-notes FILE"""
import sys

import xlrd

KINDS = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_BLANK: "blank"}


def text(value):
    return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def xlsx_notes(path):
    import warnings
    import openpyxl
    # A converted workbook may lack styles that openpyxl warns about; only the notes matter here.
    warnings.simplefilter("ignore")
    book = openpyxl.load_workbook(path)
    out = []
    for sheet in book.worksheets:
        out.append("sheet\t%s\t%d\t%d" % (text(sheet.title), sheet.max_row, sheet.max_column))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    out.append("note\t%d\t%d\t%s" % (cell.row - 1, cell.column - 1, text(cell.comment.text)))
    sys.stdout.write("\n".join(out) + "\n")


def main():
    if sys.argv[1] == "--xlsx-notes":
        xlsx_notes(sys.argv[2])
        return
    path = sys.argv[1]
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
        formats = True
    except NotImplementedError:
        book = xlrd.open_workbook(path)
        formats = False
    out = []
    for sheet in book.sheets():
        out.append("sheet\t%s\t%d\t%d" % (text(sheet.name), sheet.nrows, sheet.ncols))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    value = text(cell.value)
                elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = "%.15g" % cell.value
                else:
                    value = str(cell.value)
                fmt = "-"
                if formats and cell.xf_index is not None and cell.xf_index < len(book.xf_list):
                    key = book.xf_list[cell.xf_index].format_key
                    fmt = book.format_map[key].format_str if key in book.format_map else "?"
                out.append("%d\t%d\t%s\t%s\t%s" % (r, c, KINDS[cell.ctype], value, text(fmt)))
        for (r, c), note in sorted(sheet.cell_note_map.items()):
            out.append("note\t%d\t%d\t%s" % (r, c, text(note.text)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
