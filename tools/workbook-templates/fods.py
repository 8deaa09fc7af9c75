"""Small writer of LibreOffice flat-XML spreadsheets (.fods) for the program's workbook templates.

A sheet is laid out row by row; cells are placed by column letter, so that a template reads like
the printed page:

    s = Sheet("Anexa2", widths=[0.9, 4.8, 2.6], landscape=True)
    s.row({"A": text("ROMANIA", "b")})
    r = s.row({"A": text("Nr. crt.", "h"), "B": text("Titular", "h")}, header=True)
    s.row({"A": text("%NRCRT", "di"), "B": text("#SUBSEMN", "dt"), "D": text("#DBF")})
    s.row({"B": formula("=SUM([.K%d:.K%d])" % (r, r + 1), "tm")})
    write("Anexa2.fods", [s], comment="...")

Data cells shrink a long text to fit their width rather than wrap it: the filled rows keep the
height of the data row. Every sheet prints on A4, scaled to the page width, with its header rows repeated on every page
and the page number in the footer.
"""

from xml.sax.saxutils import escape, quoteattr

# cell styles: name -> (cell properties, text properties, paragraph alignment, data style)
_BORDER = 'fo:border="0.5pt solid #000000"'
_MIDDLE = 'style:vertical-align="middle"'
_SHRINK = 'style:shrink-to-fit="true"'
_WRAP = 'fo:wrap-option="wrap"'
STYLES = {
    "n": ("", "", None, None),  # plain text
    "b": ("", 'fo:font-weight="bold"', None, None),
    "bc": ("", 'fo:font-weight="bold"', "center", None),
    "br": ("", 'fo:font-weight="bold"', "end", None),
    "c": ("", "", "center", None),
    "r": ("", "", "end", None),
    "i": ("", 'fo:font-style="italic" fo:font-size="9pt"', None, None),
    "ic": ("", 'fo:font-style="italic" fo:font-size="9pt"', "center", None),
    "title": ("", 'fo:font-weight="bold" fo:font-size="13pt"', "center", None),
    "sub": (_WRAP, 'fo:font-weight="bold" fo:font-size="11pt"', "center", None),
    "date": ("", "", "start", "ND"),
    "p": (_WRAP + ' style:vertical-align="top"', "", "justify", None),  # a paragraph of text
    # the table: header, short names, data cells, totals
    "h": (" ".join([_BORDER, _WRAP, _MIDDLE, 'fo:background-color="#e6e6e6"']),
          'fo:font-weight="bold" fo:font-size="9pt"', "center", None),
    "sn": (" ".join([_BORDER, _MIDDLE]), 'fo:font-style="italic" fo:font-size="8pt"', "center", None),
    "dt": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-size="9pt"', "start", None),
    "dc": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-size="9pt"', "center", None),
    "di": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-size="9pt"', "end", "N0"),
    "dm": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-size="9pt"', "end", "N2"),
    "dd": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-size="9pt"', "center", "ND"),
    "tl": (" ".join([_BORDER, _MIDDLE]), 'fo:font-weight="bold" fo:font-size="9pt"', "end", None),
    "ti": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-weight="bold" fo:font-size="9pt"', "end", "N0"),
    "tm": (" ".join([_BORDER, _MIDDLE, _SHRINK]), 'fo:font-weight="bold" fo:font-size="9pt"', "end", "N2"),
    "box": (_BORDER, 'fo:font-size="9pt"', None, None),  # a bordered empty cell
}


class Cell:
    def __init__(self, style="n", text=None, formula=None, number=None, span=1, rows=1):
        self.style, self.text, self.formula, self.number = style, text, formula, number
        self.span, self.rows = span, rows


def text(value, style="n", span=1, rows=1):
    return Cell(style, text=value, span=span, rows=rows)


def formula(expr, style="n", span=1):
    """expr in Calc's syntax, references as [.K12] and ranges as [.K12:.K14]."""
    return Cell(style, formula=expr, span=span)


def number(value, style="n", span=1):
    return Cell(style, number=value, span=span)


def box(span=1):
    return Cell("box", span=span)


def column_index(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1


class Sheet:
    def __init__(self, name, widths, landscape=True):
        self.name, self.widths, self.landscape = name, widths, landscape
        self.rows = []  # (cells by index, height in cm or None, header)
        self.covered = set()  # (row, col) hidden under a cell spanning rows

    def row(self, cells=None, height=None, header=False):
        """Adds a row; returns its number (1-based), as the formulas name it."""
        placed = {}
        for letters, cell in (cells or {}).items():
            placed[column_index(letters)] = cell
        self.rows.append((placed, height, header))
        return len(self.rows)

    def blank(self, count=1, height=None):
        for _ in range(count):
            self.row(height=height)
        return len(self.rows)


def _cell_xml(cell):
    attrs = ['table:style-name="%s"' % cell.style]
    if cell.span > 1:
        attrs.append('table:number-columns-spanned="%d"' % cell.span)
    if cell.rows > 1 or cell.span > 1:
        attrs.append('table:number-rows-spanned="%d"' % cell.rows)
    body = ""
    if cell.formula is not None:
        attrs.append("table:formula=%s" % quoteattr("of:" + cell.formula))
        attrs.append('office:value-type="float" office:value="0"')
    elif cell.number is not None:
        attrs.append('office:value-type="float" office:value="%s"' % repr(cell.number))
        body = "<text:p>%s</text:p>" % cell.number
    elif cell.text is not None:
        attrs.append('office:value-type="string"')
        body = "".join("<text:p>%s</text:p>" % escape(line) for line in cell.text.split("\n"))
    return "<table:table-cell %s>%s</table:table-cell>" % (" ".join(attrs), body)


def _sheet_xml(sheet, index):
    out = ['  <table:table table:name=%s table:style-name="ta%d">' % (quoteattr(sheet.name), index)]
    for c, _ in enumerate(sheet.widths):
        out.append('   <table:table-column table:style-name="co%d_%d"/>' % (index, c))
    # cells hidden under cells spanning several rows
    covered = set()
    for r, (cells, _, _) in enumerate(sheet.rows):
        for c, cell in cells.items():
            for dr in range(1, cell.rows):
                for dc in range(cell.span):
                    covered.add((r + dr, c + dc))
    in_header = False
    for r, (cells, height, header) in enumerate(sheet.rows):
        if header and not in_header:
            out.append("   <table:table-header-rows>")
            in_header = True
        if not header and in_header:
            out.append("   </table:table-header-rows>")
            in_header = False
        style = ' table:style-name="ro_%s"' % str(height).replace(".", "_") if height else ""
        parts = []
        c = 0
        last = max(list(cells.keys()) + [c2 for (r2, c2) in covered if r2 == r] + [-1])
        while c <= last:
            if c in cells:
                cell = cells[c]
                parts.append(_cell_xml(cell))
                for _ in range(cell.span - 1):
                    parts.append("<table:covered-table-cell/>")
                c += cell.span
            elif (r, c) in covered:
                parts.append("<table:covered-table-cell/>")
                c += 1
            else:
                parts.append("<table:table-cell/>")
                c += 1
        out.append("   <table:table-row%s>%s</table:table-row>" % (style, "".join(parts) or "<table:table-cell/>"))
    if in_header:
        out.append("   </table:table-header-rows>")
    out.append("  </table:table>")
    return "\n".join(out)


_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<!-- %s
     Made by tools/workbook-templates/%s; rebuild the workbook with tools/xls-templates. -->
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:font-face-decls>
  <style:font-face style:name="Arial" svg:font-family="Arial"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="table-cell">
   <style:text-properties style:font-name="Arial" fo:font-size="10pt"/>
  </style:default-style>
  <number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>
  <number:date-style style:name="ND"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
 </office:styles>
"""


def _styles_xml(sheets):
    out = [" <office:automatic-styles>"]
    for name, (cell, txt, align, data) in STYLES.items():
        ds = ' style:data-style-name="%s"' % data if data else ""
        out.append('  <style:style style:name="%s" style:family="table-cell"%s>' % (name, ds))
        cellprops = cell
        if align:
            cellprops += ' style:text-align-source="fix"'
        if cellprops:
            out.append("   <style:table-cell-properties %s/>" % cellprops.strip())
        if align:
            out.append('   <style:paragraph-properties fo:text-align="%s"/>' % align)
        if txt:
            out.append("   <style:text-properties %s/>" % txt)
        out.append("  </style:style>")
    heights = set()
    for i, s in enumerate(sheets):
        out.append('  <style:style style:name="ta%d" style:family="table" style:master-page-name="%s">'
                   '<style:table-properties table:display="true"/></style:style>'
                   % (i, "Landscape" if s.landscape else "Portrait"))
        for c, w in enumerate(s.widths):
            out.append('  <style:style style:name="co%d_%d" style:family="table-column">'
                       '<style:table-column-properties style:column-width="%.2fcm"/></style:style>' % (i, c, w))
        heights.update(h for (_, h, _) in s.rows if h)
    for h in sorted(heights):
        out.append('  <style:style style:name="ro_%s" style:family="table-row"><style:table-row-properties '
                   'style:row-height="%.2fcm" style:use-optimal-row-height="false"/></style:style>'
                   % (str(h).replace(".", "_"), h))
    for name, w, h, orient in (("Landscape", 29.7, 21.0, "landscape"), ("Portrait", 21.0, 29.7, "portrait")):
        out.append('  <style:page-layout style:name="pl%s"><style:page-layout-properties fo:page-width="%.1fcm" '
                   'fo:page-height="%.1fcm" style:print-orientation="%s" fo:margin-top="1.2cm" '
                   'fo:margin-bottom="1.2cm" fo:margin-left="1.5cm" fo:margin-right="1cm" '
                   'style:print-page-order="ttb" style:scale-to-X="1" style:scale-to-Y="0" '
                   'loext:scale-to-X="1" loext:scale-to-Y="0" style:print="objects charts drawings zero-values"/>'
                   '<style:footer-style><style:header-footer-properties fo:min-height="0.5cm"/></style:footer-style>'
                   '</style:page-layout>' % (name, w, h, orient))
    out.append(" </office:automatic-styles>")
    out.append(" <office:master-styles>")
    for name in ("Landscape", "Portrait"):
        out.append('  <style:master-page style:name="%s" style:page-layout-name="pl%s">'
                   '<style:header style:display="false"/><style:footer><text:p>Pagina '
                   '<text:page-number>1</text:page-number></text:p>'
                   '</style:footer></style:master-page>' % (name, name))
    out.append(" </office:master-styles>")
    return "\n".join(out)


def write(path, sheets, comment, made_by="make_sources.py"):
    doc = [_HEAD % (escape(comment), made_by), _styles_xml(sheets), " <office:body><office:spreadsheet>"]
    for i, s in enumerate(sheets):
        doc.append(_sheet_xml(s, i))
    doc.append(" </office:spreadsheet></office:body>\n</office:document>\n")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(doc))
