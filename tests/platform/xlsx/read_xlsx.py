#!/usr/bin/env python3
"""Reads a workbook with openpyxl, an independent reader, and prints what the tests check as
JSON: the sheet names, every cell of the first sheet (type, value, the cached result a reader
that does not recalculate shows, font, alignment), merged ranges, column widths, row heights and
the document properties (docProps/core.xml through openpyxl and as it stands, docProps/app.xml
read directly)."""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cached = openpyxl.load_workbook(path, data_only=True).worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            cells[cell.coordinate] = {
                "type": cell.data_type,
                "value": cell.value,
                "cached": cached[cell.coordinate].value,
                "font": cell.font.name,
                "size": cell.font.sz,
                "bold": bool(cell.font.b),
                "align": cell.alignment.horizontal,
            }
    props = book.properties
    app = {}
    with zipfile.ZipFile(path) as archive:
        core_xml = archive.read("docProps/core.xml").decode("utf-8")
        if "docProps/app.xml" in archive.namelist():
            for node in ET.fromstring(archive.read("docProps/app.xml")):
                app[node.tag.split("}")[-1]] = node.text
    print(json.dumps({
        "sheets": book.sheetnames,
        "max_row": sheet.max_row,
        "cells": cells,
        "merges": sorted(str(r) for r in sheet.merged_cells.ranges),
        "widths": {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth},
        "heights": {str(k): d.height for k, d in sheet.row_dimensions.items() if d.height is not None},
        "core": {
            "title": props.title,
            "subject": props.subject,
            "creator": props.creator,
            "lastModifiedBy": props.lastModifiedBy,
            "revision": props.revision,
            "version": props.version,
            "created": props.created,
            "modified": props.modified,
        },
        "core_xml": core_xml,
        "app": app,
    }, ensure_ascii=False, default=str))


if __name__ == "__main__":
    main(sys.argv[1])
