#!/usr/bin/python3
"""Workbooks that sheets are added to, and what openpyxl sees in a workbook afterwards.

  xlsx_adder_peer.py openpyxl OUT   sheets Alpha, Beta and Gamma written by openpyxl (shared
                                    texts inline, a number format, a comment on Alpha!A1), with an
                                    external reference added to the package by hand
  xlsx_adder_peer.py dump FILE      every worksheet as openpyxl reads it: its title, then each
                                    row's values with the number format of every number cell,
                                    then the comments by cell
  xlsx_adder_peer.py ids FILE       each sheet of the workbook (name, sheetId) and every r:id of
                                    the workbook with the part its relationship names, or
                                    MISSING when the relationship or the part is not there;
                                    then the external links openpyxl found
"""
import posixpath
import re
import sys
import zipfile

import openpyxl
from openpyxl.comments import Comment

EXTERNAL_LINK = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1"><sheetNames><sheetName val="Prices"/></sheetNames><sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1"><v>7</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>'''
EXTERNAL_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath" Target="prices.xlsx" TargetMode="External"/></Relationships>'''
LINK_TYPE = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink'


def make_openpyxl(out):
    book = openpyxl.Workbook()
    alpha = book.active
    alpha.title = 'Alpha'
    alpha.append(['Plot', 'Env', 'Yield'])
    alpha.append([1, 'wet', 2.5])
    alpha.append([2, 'dry', 3.25])
    alpha['C2'].number_format = '0.00'
    alpha['A1'].comment = Comment('plot number', 'tester')
    beta = book.create_sheet('Beta')
    beta.append(['Name', 'Value'])
    beta.append(['H\u00f6he', 10])
    gamma = book.create_sheet('Gamma')
    gamma.append(['wet', 4])
    book.save(out)

    # The external reference, with a relationship id above every other.
    with zipfile.ZipFile(out) as old:
        parts = {name: old.read(name) for name in old.namelist()}
    rels = parts['xl/_rels/workbook.xml.rels'].decode()
    rels = rels.replace('</Relationships>', '<Relationship Id="rId9" Type="%s" '
                        'Target="externalLinks/externalLink1.xml"/></Relationships>' % LINK_TYPE)
    parts['xl/_rels/workbook.xml.rels'] = rels.encode()
    workbook = parts['xl/workbook.xml'].decode()
    workbook = workbook.replace('</sheets>', '</sheets><externalReferences><externalReference '
                                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId9"/>'
                                '</externalReferences>', 1)
    parts['xl/workbook.xml'] = workbook.encode()
    types = parts['[Content_Types].xml'].decode()
    types = types.replace('</Types>', '<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType='
                          '"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"/></Types>')
    parts['[Content_Types].xml'] = types.encode()
    parts['xl/externalLinks/externalLink1.xml'] = EXTERNAL_LINK.encode()
    parts['xl/externalLinks/_rels/externalLink1.xml.rels'] = EXTERNAL_RELS.encode()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as new:
        for name, data in parts.items():
            new.writestr(name, data)


def dump(path):
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        print('==', sheet.title)
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                if cell.value is None:
                    cells.append('')
                elif isinstance(cell.value, str):
                    cells.append(cell.value)
                else:
                    cells.append('%s[%s]' % (cell.value, cell.number_format))
            print('|'.join(cells))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.comment:
                    print('comment', cell.coordinate, repr(cell.comment.text))


def ids(path):
    with zipfile.ZipFile(path) as package:
        names = set(package.namelist())
        workbook = package.read('xl/workbook.xml').decode()
        rels = package.read('xl/_rels/workbook.xml.rels').decode()
    targets = {}
    for element in re.findall(r'<Relationship [^>]*>', rels):
        rid = re.search(r'Id="([^"]*)"', element).group(1)
        target = re.search(r'Target="([^"]*)"', element).group(1)
        external = 'TargetMode="External"' in element
        part = target.lstrip('/') if target.startswith('/') else posixpath.normpath('xl/' + target)
        targets[rid] = part if (external or part in names) else 'MISSING'
    for name, sheet_id in re.findall(r'<sheet [^>]*name="([^"]*)"[^>]*sheetId="([^"]*)"', workbook):
        print('sheet', name, sheet_id)
    for rid in re.findall(r'r:id="([^"]*)"', workbook):
        print('r:id', rid, targets.get(rid, 'MISSING'))
    book = openpyxl.load_workbook(path)
    print('external links', len(book._external_links))


if __name__ == '__main__':
    command = sys.argv[1]
    if command == 'openpyxl':
        make_openpyxl(sys.argv[2])
    elif command == 'dump':
        dump(sys.argv[2])
    elif command == 'ids':
        ids(sys.argv[2])
    else:
        sys.exit('unknown command ' + command)
