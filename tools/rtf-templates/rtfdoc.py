"""Small writer of hand-readable RTF for the program's document templates.

The RTF it writes keeps to what the template filler relies on:
- the header (fonts, colours, page set-up) holds no "\\pard"; the body starts at the first "\\pard";
- every placeholder "[...]" stands within one line of the file (a paragraph or a table cell is one
  line, long lines are broken only at blanks, and placeholders hold none);
- the text is 7-bit: Romanian letters are escapes (comma-below letters as Unicode escapes with the
  cedilla letter of the Central European code page for old readers, the others as "\\'xx").
"""

import re

PAPER = r"\paperw11906\paperh16838"

# comma-below letters: Unicode escape, and the cedilla letter for readers without Unicode
_COMMA_BELOW = {
    "Ș": r"\u536\'aa",
    "ș": r"\u537\'ba",
    "Ț": r"\u538\'de",
    "ț": r"\u539\'fe",
}


def esc(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch in _COMMA_BELOW:
            out.append(_COMMA_BELOW[ch])
        elif ord(ch) < 128:
            out.append(ch)
        else:
            try:
                out.append("\\'%02x" % ch.encode("cp1250")[0])
            except UnicodeEncodeError:
                out.append("\\u%d?" % ord(ch))
    return "".join(out)


_MARKUP = re.compile(r"(\*\*.+?\*\*|__.+?__|//.+?//)")


def inline(text):
    """Text with **bold**, __underlined__ and //italic// runs, each as its own group."""
    parts = []
    for piece in _MARKUP.split(text):
        if not piece:
            continue
        if piece.startswith("**"):
            parts.append("{\\b " + esc(piece[2:-2]) + "}")
        elif piece.startswith("__"):
            parts.append("{\\ul " + esc(piece[2:-2]) + "}")
        elif piece.startswith("//"):
            parts.append("{\\i " + esc(piece[2:-2]) + "}")
        else:
            parts.append(esc(piece))
    return "".join(parts)


def wrap(line, width=100):
    """Breaks a long line after blanks of the text; RTF ignores the line ends themselves."""
    if len(line) <= width:
        return [line]
    lines = []
    while len(line) > width:
        cut = line.rfind(" ", 0, width)
        if cut <= 0:
            cut = line.find(" ", width)
            if cut < 0:
                break
        lines.append(line[: cut + 1])
        line = line[cut + 1 :]
    lines.append(line)
    return lines


class Doc:
    def __init__(self, title, size=22, margins=(1418, 1134, 1021, 1021)):
        left, right, top, bottom = margins
        self.size = size
        self.lines = [
            r"{\rtf1\ansi\ansicpg1250\deff0\uc1\deflang1048",
            r"{\fonttbl{\f0\froman\fcharset238\fprq2 Times New Roman;}{\f1\fswiss\fcharset238\fprq2 Arial;}}",
            r"{\colortbl;\red0\green0\blue0;\red96\green96\blue96;\red235\green235\blue235;}",
            r"{\stylesheet{\ql\widctlpar\f0\fs%d\lang1048 Normal;}}" % size,
            r"{\info{\title " + esc(title) + r"}{\author Fornixa}}",
            PAPER + r"\margl%d\margr%d\margt%d\margb%d\widowctrl\ftnbj" % (left, right, top, bottom),
            r"\sectd\pgwsxn11906\pghsxn16838\marglsxn%d\margrsxn%d\margtsxn%d\margbsxn%d"
            % (left, right, top, bottom),
            # the body starts here: each record repeats everything from this line on
            r"\pard\plain",
        ]
        self.width = 11906 - left - right

    def par(self, text="", align="j", size=None, bold=False, before=0, after=60, first=0, left=0,
            keep_next=False, line=None):
        fmt = r"\pard\plain\q%s\sb%d\sa%d" % (align, before, after)
        if first:
            fmt += r"\fi%d" % first
        if left:
            fmt += r"\li%d" % left
        if keep_next:
            fmt += r"\keepn"
        if line:
            fmt += r"\sl%d\slmult1" % line
        fmt += r"\f0\fs%d\lang1048" % (size or self.size)
        if bold:
            fmt += r"\b"
        self.lines.extend(wrap(fmt + " " + inline(text) + r"\par"))

    def blank(self, size=None, after=0):
        self.par("", size=size or 12, after=after)

    def page(self):
        self.lines.append(r"\pard\plain\f0\fs%d\par \page" % self.size)

    def table(self, rows, widths=None, border=True, size=None, bold_header=False, align="l",
              height=0, header_shade=False, left=0, pad=20):
        """rows: lists of cells; a cell is a text or a (text, width in twips[, align]) tuple.
        A row of fewer cells spans the same width with its own cell widths."""
        size = size or self.size
        for r, row in enumerate(rows):
            cells = []
            for i, cell in enumerate(row):
                if isinstance(cell, tuple):
                    text, w = cell[0], cell[1]
                    al = cell[2] if len(cell) > 2 else align
                else:
                    text, w, al = cell, (widths[i] if widths else self.width // len(row)), align
                cells.append((text, w, al))
            defs = r"\trowd\trgaph70\trleft%d\trkeep" % left
            if height:
                defs += r"\trrh%d" % height
            self.lines.append(defs)
            x = left
            edge = ""
            if border:
                edge = r"\clbrdrt\brdrs\brdrw6\clbrdrl\brdrs\brdrw6\clbrdrb\brdrs\brdrw6\clbrdrr\brdrs\brdrw6"
            for _, w, _ in cells:
                x += w
                shade = r"\clcbpat3" if header_shade and r == 0 else ""
                # one cell definition a line
                self.lines.append(edge + shade + r"\clvertalc\cellx%d" % x)
            bold = bold_header and r == 0
            for text, _, al in cells:
                fmt = r"\pard\plain\intbl\q%s\sb%d\sa%d\f0\fs%d\lang1048" % (al, pad, pad, size)
                if bold:
                    fmt += r"\b"
                self.lines.extend(wrap(fmt + " " + inline(text) + r"\cell"))
            self.lines.append(r"\row")

    def marker(self, word):
        # hidden text: the filler stops searching at the line that holds it
        self.lines.append(r"{\v " + word + "}")

    def render(self):
        # the body ends outside any table, so that the page break between two records is one
        return "\r\n".join(self.lines + [r"\pard\plain", "}"]) + "\r\n"
