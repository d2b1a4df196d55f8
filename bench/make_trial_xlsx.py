#!/usr/bin/python3
"""Writes the trial data set, given as a CSV file, as an xlsx workbook the way spreadsheet programs
store it: every text in the shared-string table, numbers as they stand, the observation date as a
date serial in a date style, missing values as absent cells.

  make_trial_xlsx.py TRIAL.csv OUT.xlsx
"""
import csv
import datetime
import sys
import zipfile
from xml.sax.saxutils import escape

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
DOC = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
EPOCH = datetime.date(1899, 12, 30)


def column_name(i):
    name = ''
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        name = chr(65 + r) + name
    return name


def main(source, out):
    strings = {}
    order = []

    def shared(text):
        index = strings.get(text)
        if index is None:
            index = strings[text] = len(order)
            order.append(text)
        return index

    with open(source, newline='', encoding='utf-8') as f:
        rows = csv.reader(f)
        heading = next(rows)
        letters = [column_name(i) for i in range(len(heading))]
        date_column = heading.index('ObsDate') if 'ObsDate' in heading else -1
        text_columns = {i for i, name in enumerate(heading) if name in ('Env', 'Block', 'Genotype', 'Comment')}
        body = []
        count = 0
        for r, row in enumerate(rows, start=2):
            cells = []
            for i, value in enumerate(row):
                if value == '' or value == 'NA':
                    continue
                ref = '%s%d' % (letters[i], r)
                if i == date_column:
                    day = (datetime.date.fromisoformat(value) - EPOCH).days
                    cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, day))
                elif i in text_columns:
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, shared(value)))
                else:
                    cells.append('<c r="%s"><v>%s</v></c>' % (ref, value))
            body.append('<row r="%d">%s</row>' % (r, ''.join(cells)))
            count = r
    head = ''.join('<c r="%s1" t="s"><v>%d</v></c>' % (letters[i], shared(name)) for i, name in enumerate(heading))
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet %s %s><dimension ref="A1:%s%d"/>'
             '<sheetData><row r="1">%s</row>' % (NS, RNS, letters[-1], count, head))
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst %s count="%d" uniqueCount="%d">%s</sst>'
           % (NS, len(order), len(order), ''.join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in order)))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet %s><fonts count="1"><font/></fonts>'
              '<fills count="1"><fill/></fills><borders count="1"><border/></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0"/>'
              '<xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>' % NS)
    workbook = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook %s %s><sheets>'
                '<sheet name="Trial" sheetId="1" r:id="rId1"/></sheets></workbook>' % (NS, RNS))
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>' % (PKG, DOC, DOC, DOC))
    root = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (PKG, DOC))
    ct = 'application/vnd.openxmlformats-officedocument.spreadsheetml'
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/'
             'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
             'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="%s.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%s.worksheet+xml"/>'
             '<Override PartName="/xl/sharedStrings.xml" ContentType="%s.sharedStrings+xml"/>'
             '<Override PartName="/xl/styles.xml" ContentType="%s.styles+xml"/></Types>' % (ct, ct, ct, ct))
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', root)
        z.writestr('xl/workbook.xml', workbook)
        z.writestr('xl/_rels/workbook.xml.rels', rels)
        z.writestr('xl/styles.xml', styles)
        z.writestr('xl/sharedStrings.xml', sst)
        with z.open('xl/worksheets/sheet1.xml', 'w') as part:
            part.write(sheet.encode())
            for start in range(0, len(body), 10000):
                part.write(''.join(body[start:start + 10000]).encode())
            part.write(b'</sheetData></worksheet>')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
