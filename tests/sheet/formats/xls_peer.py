"""Peers of the XLS reader's tests (run with /usr/bin/python3).

make OUT.xlsx EPOCH   writes the fixture workbook (openpyxl): sheets Data, a chart sheet and
                      Notes, the named range Plot1, a heading comment, dates in the 1900 or 1904
                      system, formulas with text and boolean results, over 8224 bytes of text.
dump FILE.xls         prints what python3-xlrd reads: the worksheets, the date mode, the named
                      ranges, every cell of Data that holds a value as row,column=value (numbers
                      "%.15g", booleans 0 or 1, texts in quotes) and the notes of Data.
"""
import sys


def make(out, epoch):
    import datetime
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.workbook.defined_name import DefinedName

    book = openpyxl.Workbook()
    if epoch == "1904":
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        book.epoch = CALENDAR_MAC_1904
    data = book.active
    data.title = "Data"
    data.append(["Genotype", "Level", "Yield", "Sown", "Label", "Check", "Place", "Long"])
    levels = ["Low", "Medium", "High"]
    places = ["\u20ac 5", "\u0141\u00f3d\u017a", "Gen\u00e8ve"]
    for row in range(2, 42):
        long_text = ""
        if row <= 7:
            long_text = ("%c" % (ord("a") + row)) * 1900 + " end %d" % row
        data.append([
            "G%03d" % row,
            levels[row % 3],
            round(1.25 * row + 0.125, 3),
            datetime.datetime(2020, 1, 1) + datetime.timedelta(days=row * 3),
            "=A%d&\"-x\"" % row,
            "=C%d>20" % row,
            places[row % 3],
            long_text or None,
        ])
    data["B1"].comment = Comment("!T(Low,Medium,High)", "Mirelta")
    chart = book.create_chartsheet("Chart", 1)
    bars = BarChart()
    bars.add_data(Reference(data, min_col=3, min_row=1, max_row=41), titles_from_data=True)
    chart.add_chart(bars)
    notes = book.create_sheet("Notes")
    notes.append(["Trial notes"])
    notes.append(["Sown late"])
    book.defined_names.append(DefinedName("Plot1", attr_text="Data!$B$2:$D$10"))
    book.save(out)


def dump(path):
    import xlrd

    book = xlrd.open_workbook(path, formatting_info=True)
    print("sheets " + "|".join(book.sheet_names()))
    print("datemode %d" % book.datemode)
    for name in book.name_obj_list:
        if name.hidden or name.builtin:
            continue
        try:
            sheet, first_row, last_row, first_column, last_column = name.area2d(clipped=False)
        except Exception:
            continue
        print("name %s %s %d %d %d %d" % (name.name, sheet.name, first_row, last_row - 1, first_column,
                                          last_column - 1))
    sheet = book.sheet_by_name("Data")
    for row in range(sheet.nrows):
        for column in range(sheet.ncols):
            cell = sheet.cell(row, column)
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                print("cell %d,%d=%s" % (row, column, "%.15g" % cell.value))
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                print("cell %d,%d=%d" % (row, column, 1 if cell.value else 0))
            elif cell.ctype == xlrd.XL_CELL_TEXT and cell.value.strip():
                print("cell %d,%d='%s'" % (row, column, " ".join(cell.value.split())))
    for (row, column), note in sorted(sheet.cell_note_map.items()):
        print("note %d,%d=%s" % (row, column, note.text))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        dump(sys.argv[2])
