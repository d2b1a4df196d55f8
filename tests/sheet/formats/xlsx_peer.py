#!/usr/bin/python3
"""Workbooks for the xlsx reader's checks, written by peer programs or by hand, and the values
openpyxl reads from a workbook.

  xlsx_peer.py openpyxl OUT [1904]   the fixture: shared strings, number formats, names, comments,
                                     a chart sheet and a hidden sheet
  xlsx_peer.py xlsxwriter OUT [shared]  constant-memory mode: inline strings, non-ASCII text;
                                     with "shared", the same in the shared-string table
  xlsx_peer.py handmade KIND OUT     a package made with zipfile (see HANDMADE)
  xlsx_peer.py dump FILE             the first worksheet as openpyxl reads it, one cell a line:
                                     row<TAB>column<TAB>kind<TAB>value (n number, s text,
                                     d a date as its 1900-system serial)
"""
import datetime
import sys
import zipfile

TYPES = '''<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
%s</Types>'''
ROOT_RELS = '''<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>'''
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
WS_TYPE = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet'


def workbook(sheets):
    items = ''.join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i + 1, i + 1)
                    for i, name in enumerate(sheets))
    return '<?xml version="1.0" encoding="UTF-8"?>\n<workbook %s><sheets>%s</sheets></workbook>' % (NS, items)


def rels(targets):
    items = ''.join('<Relationship Id="rId%d" Type="%s" Target="%s"/>' % (i + 1, WS_TYPE, t)
                    for i, t in enumerate(targets))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Relationships '
            'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % items)


def worksheet(dimension, rows):
    dim = '<dimension ref="%s"/>' % dimension if dimension else ''
    return '<?xml version="1.0" encoding="UTF-8"?>\n<worksheet %s>%s<sheetData>%s</sheetData></worksheet>' % (
        NS, dim, rows)


def package(out, parts):
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            z.writestr(name, text)


def handmade(kind, out):
    base = [('[Content_Types].xml', TYPES % ''), ('_rels/.rels', ROOT_RELS)]
    if kind == 'empty':
        zipfile.ZipFile(out, 'w').close()
    elif kind == 'no-workbook':
        package(out, base + [('xl/worksheets/sheet1.xml', worksheet('A1', ''))])
    elif kind == 'sheet3':
        # The first worksheet is stored as sheet3.xml; sheet1.xml holds another worksheet.
        package(out, base + [
            ('xl/workbook.xml', workbook(['First', 'Second'])),
            ('xl/_rels/workbook.xml.rels', rels(['worksheets/sheet3.xml', 'worksheets/sheet1.xml'])),
            ('xl/worksheets/sheet3.xml', worksheet('A1:A2', '<row r="1"><c r="A1" t="inlineStr"><is><t>Third</t></is></c></row>'
                                                            '<row r="2"><c r="A2"><v>3</v></c></row>')),
            ('xl/worksheets/sheet1.xml', worksheet('A1:A2', '<row r="1"><c r="A1" t="inlineStr"><is><t>One</t></is></c></row>'
                                                            '<row r="2"><c r="A2"><v>1</v></c></row>'))])
    elif kind == 'no-r':
        # Rows and cells without "r" follow the ones before them.
        rows = ('<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c><c t="inlineStr"><is><t>B</t></is></c>'
                '<c t="inlineStr"><is><t>C</t></is></c></row>'
                '<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>'
                '<row><c r="B3"><v>5</v></c><c><v>6</v></c></row>'
                '<row r="5"><c><v>7</v></c></row>')
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/worksheets/sheet1.xml', worksheet('A1:C5', rows))])
    elif kind == 'one-cell-blank':
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/worksheets/sheet1.xml', worksheet('A1', ''))])
    elif kind == 'one-cell-value':
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/worksheets/sheet1.xml', worksheet('A1', '<row r="1"><c r="A1"><v>42</v></c></row>'))])
    elif kind in ('dimension-a1', 'no-dimension', 'outside-dimension'):
        # What R's openxlsx writes (a dimension of A1), no dimension at all, and a worksheet
        # edited in place (cells beyond its dimension and before its first cell).
        rows = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Plot</t></is></c><c r="B1" t="inlineStr"><is><t>Yield</t></is></c>'
                '<c r="C1" t="inlineStr"><is><t>Note</t></is></c></row>'
                '<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2.5</v></c><c r="C2" t="inlineStr"><is><t>two\nlines</t></is></c></row>'
                '<row r="3"><c r="A3"><v>2</v></c><c r="B3" t="inlineStr"><is><t>NA</t></is></c></row>'
                '<row r="40"><c r="A40"><v>3</v></c><c r="B40"><v>4</v></c><c r="C40" t="inlineStr"><is><t>last</t></is></c></row>')
        dimension = {'dimension-a1': 'A1', 'no-dimension': None, 'outside-dimension': 'B2:B3'}[kind]
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/worksheets/sheet1.xml', worksheet(dimension, rows))])
    elif kind == 'too-large':
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/worksheets/sheet1.xml', worksheet('A1:XFD1048576', ''))])
    elif kind == 'cell-types':
        strings = ''.join('<si><t>s%d</t></si>' % i for i in range(5)) + \
            '<si><r><t>Ri</t></r><r><rPr><b/></rPr><t>ch </t></r><r><t>text</t></r><rPh><t>x</t></rPh></si>'
        sst = '<?xml version="1.0" encoding="UTF-8"?>\n<sst %s count="6" uniqueCount="6">%s</sst>' % (NS, strings)
        rows = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Shared</t></is></c><c r="B1" t="inlineStr"><is><t>Bool</t></is></c>'
                '<c r="C1" t="inlineStr"><is><t>Error</t></is></c><c r="D1" t="inlineStr"><is><t>Str</t></is></c>'
                '<c r="E1" t="inlineStr"><is><t>Empty</t></is></c></row>'
                '<row r="2"><c r="A2" t="s"><v>5</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#DIV/0!</v></c>'
                '<c r="D2" t="str"><f>A2</f><v>cached</v></c><c r="E2"><v></v></c></row>'
                '<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" t="b"><v>0</v></c><c r="C3"><v>2</v></c>'
                '<c r="D3" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c><c r="E3"><v>4</v></c></row>')
        package(out, base + [('xl/workbook.xml', workbook(['Data'])),
                             ('xl/sharedStrings.xml', sst),
                             ('xl/worksheets/sheet1.xml', worksheet('A1:E3', rows))])
    elif kind == 'exact-piece':
        # A worksheet part of exactly 16,384 bytes, which the reader parses in two pieces.
        head = worksheet('A1:A3', '<row r="1"><c r="A1" t="inlineStr"><is><t>Value</t></is></c></row>'
                                  '<row r="2"><c r="A2"><v>2.5</v></c></row><row r="3"><c r="A3"><v>7</v></c></row>')
        pad = 16384 - len(head.encode()) - len('<!---->')
        text = head.replace('<sheetData>', '<!--' + 'x' * pad + '--><sheetData>')
        assert len(text.encode()) == 16384
        package(out, base + [('xl/workbook.xml', workbook(['Data'])), ('xl/worksheets/sheet1.xml', text)])
    else:
        raise SystemExit('unknown kind ' + kind)


def write_openpyxl(out, date1904):
    import openpyxl
    from openpyxl.comments import Comment
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'My Sheet'
    if date1904:
        wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws.append(['Genotype', 'Yield', 'Sown', 'Time', 'Weight', 'Place'])
    names = ['G001', 'G002', 'G001', 'Gé03', 'G002', 'G004', 'G001', 'G005', 'G006']
    places = ['Wageningen', 'Zürich', '', 'Kraków', 'Ås', 'Paris', 'Lima', 'Oslo', 'Rome']
    for i in range(9):
        row = 2 + i
        ws.cell(row, 1, names[i])
        ws.cell(row, 2, 10.5 + i * 1.25 if i != 4 else None)
        ws.cell(row, 3, datetime.date(2024, 3, 1 + i)).number_format = 'dd/mm/yyyy'
        ws.cell(row, 4, datetime.time(8 + i, 30)).number_format = 'hh:mm'
        ws.cell(row, 5, 1.0 / (i + 3)).number_format = '0.000'
        ws.cell(row, 6, places[i] or None)
    ws['B1'].comment = Comment('Plot yield in t/ha', 'Breeder')
    chart_sheet = wb.create_chartsheet('Chart')
    other = wb.create_sheet("It's")
    for r in range(2, 10):
        other.cell(r, 2, r * 2)
    from openpyxl.chart import BarChart, Reference
    chart = BarChart()
    chart.add_data(Reference(other, min_col=2, min_row=2, max_row=9))
    chart_sheet.add_chart(chart)
    hidden = wb.create_sheet('Hidden')
    hidden['A1'] = 'secret'
    hidden.sheet_state = 'hidden'
    for name, text in [('Block', "'My Sheet'!$A$1:$C$10"), ('Column_B', "'It''s'!$B$2:$B$9"),
                       ('One', "'My Sheet'!$A$1"), ('Broken', '#REF!')]:
        wb.defined_names.append(DefinedName(name, attr_text=text))
    wb.save(out)


def write_xlsxwriter(out, shared):
    import xlsxwriter
    wb = xlsxwriter.Workbook(out, {'constant_memory': not shared})
    ws = wb.add_worksheet('Données')
    ws.write_row(0, 0, ['Lieu', 'Rendement', 'Note'])
    rows = [('Zürich', 7.25, 'naïve'), ('Kraków', 6.5, '東京'), ('Ås', 8.0, 'ok 😀 fine'), ('Łódź', 5.75, 'x')]
    for i, row in enumerate(rows):
        ws.write_row(i + 1, 0, row)
    wb.close()


def dump(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    epoch = datetime.datetime(1899, 12, 30)
    for row in ws.iter_rows():
        for cell in row:
            v = cell.value
            if v is None:
                continue
            if isinstance(v, bool):
                kind, text = 'n', repr(float(v))
            elif isinstance(v, (int, float)):
                kind, text = 'n', repr(float(v))
            elif isinstance(v, datetime.datetime):
                kind, text = 'd', repr((v - epoch).total_seconds() / 86400)
            elif isinstance(v, datetime.date):
                kind, text = 'd', repr(float((v - epoch.date()).days))
            elif isinstance(v, datetime.time):
                kind, text = 'd', repr((v.hour * 3600 + v.minute * 60 + v.second) / 86400)
            else:
                kind, text = 's', str(v)
            print('%d\t%d\t%s\t%s' % (cell.row - 1, cell.column - 1, kind, text))


if __name__ == '__main__':
    mode = sys.argv[1]
    if mode == 'openpyxl':
        write_openpyxl(sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == '1904')
    elif mode == 'xlsxwriter':
        write_xlsxwriter(sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == 'shared')
    elif mode == 'handmade':
        handmade(sys.argv[2], sys.argv[3])
    elif mode == 'dump':
        dump(sys.argv[1 + 1])
    else:
        raise SystemExit(__doc__)
