# SPDX-License-Identifier: MIT
"""A small terminal emulator for the escape sequences Quorel's renderer sends: enough to know
which cells a frame changed."""

import re

_CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


class Screen:
    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.cells = [[(" ", ()) for _ in range(cols)] for _ in range(rows)]
        self.row = self.col = 0
        self.sgr = ()
        self._pending = b""

    def feed(self, data: bytes):
        data = self._pending + data
        self._pending = b""
        i = 0
        text = bytearray()
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                self._put(text)
                text = bytearray()
                m = _CSI.match(data, i)
                if m:
                    self._csi(m.group(1).decode(), m.group(2).decode())
                    i = m.end()
                    continue
                if i + 1 >= len(data) or (data[i + 1:i + 2] == b"[" and not m and len(data) - i < 32):
                    self._pending = data[i:]
                    return
                i += 2  # ESC = / ESC > and other two-byte sequences
                continue
            if b == 0x0D:
                self._put(text)
                text = bytearray()
                self.col = 0
            elif b == 0x0A:
                self._put(text)
                text = bytearray()
                self.row = min(self.row + 1, self.rows - 1)
            elif b >= 0x20 or b >= 0x80:
                text.append(b)
            i += 1
        # keep an incomplete UTF-8 sequence for the next chunk
        cut = len(text)
        while cut > 0 and (text[cut - 1] & 0xC0) == 0x80:
            cut -= 1
        if cut > 0 and text[cut - 1] >= 0xC0:
            lead = text[cut - 1]
            need = 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
            if len(text) - (cut - 1) >= need:
                self._put(text)
                return
            self._pending = bytes(text[cut - 1:]) + self._pending
            text = text[:cut - 1]
        self._put(text)

    def _put(self, text):
        for ch in bytes(text).decode("utf-8", "replace"):
            if self.row < self.rows and self.col < self.cols:
                self.cells[self.row][self.col] = (ch, self.sgr)
            self.col += 1

    def _csi(self, params, final):
        if final == "H":
            parts = [p for p in params.split(";")] if params else []
            self.row = int(parts[0]) - 1 if parts and parts[0] else 0
            self.col = int(parts[1]) - 1 if len(parts) > 1 and parts[1] else 0
        elif final == "m":
            self.sgr = _apply_sgr(self.sgr, params)
        elif final == "C":
            self.col += int(params or 1)
        elif final == "J" and params == "2":
            self.cells = [[(" ", ()) for _ in range(self.cols)] for _ in range(self.rows)]

    def snapshot(self):
        return [row[:] for row in self.cells]


def changed_cells(before, after):
    return sum(1 for r in range(len(before)) for c in range(len(before[r])) if before[r][c][0] != after[r][c][0]
               or before[r][c][1] != after[r][c][1])


def _apply_sgr(state, params):
    """The attribute state (fg, bg, bold, blink, reverse, underline) after one SGR sequence."""
    fg, bg, bold, blink, rev, under = state if state else (None, None, False, False, False, False)
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, bold, blink, rev, under = None, None, False, False, False, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif c == 4:
            under = True
        elif c == 24:
            under = False
        elif c == 5:
            blink = True
        elif c == 25:
            blink = False
        elif c == 7:
            rev = True
        elif c == 27:
            rev = False
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = c
        elif c == 39:
            fg = None
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = c
        elif c == 49:
            bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            if c == 38:
                fg = ("256", codes[i + 2])
            else:
                bg = ("256", codes[i + 2])
            i += 2
        i += 1
    return (fg, bg, bold, blink, rev, under)
