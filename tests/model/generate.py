#!/usr/bin/env python3
"""Random BASIC sources and command lines for the differential check.

generate(seed) answers (input bytes, option arguments as bytes, kind) where
kind is "normal", "missing" (the input file does not exist) or "few" (fewer
than two file names). The same seed always gives the same case.
"""

import random

NAMES = ["LOOP", "DONE", "START", "_START", "x1", "A", "X", "ONE", "GOTOX",
         "MAXX", "REMARK", "rem", "Sub_2", "LBL", "XX", "GOSUBX", "E9", "Q_"]
NUMBERS = ["10", "20", "30", "100", "0100", "5", "0", "30000", "30001",
           "32767", "32768", "65536", "70000", "99999999999999999999", "100:",
           "10A:", "7x", "29999"]
SMALL = ["10", "20", "30", "100", "0100", "5", "0", "1000", "29999", "100:", "10A:",
         "7x", "40", "50", "15", "200", "300", "1", "2"]
HIGH = [b"\x80", b"\xe9", b"\xff", b"\xa0", b"\xfe"]


def vary_case(r, s):
    mode = r.random()
    if mode < 0.5:
        return s
    if mode < 0.7:
        return s.upper()
    if mode < 0.85:
        return s.lower()
    return "".join(c.upper() if r.random() < 0.5 else c.lower() for c in s)


def blanks(r):
    return r.choice([" ", " ", " ", "  ", "\t", " \t ", "   ", "\t\t", "\v", "\f"])


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        r = self.r
        self.names = r.sample(NAMES, r.randint(2, len(NAMES)))
        if r.random() < 0.25:
            self.numbers = r.sample(NUMBERS, r.randint(1, 6))
        else:
            self.numbers = r.sample(SMALL, r.randint(1, 6))
        self.defined = []

    def ref(self):
        r = self.r
        x = r.random()
        if x < 0.45 and self.defined:
            return vary_case(r, r.choice(self.defined))
        if x < 0.6:
            return vary_case(r, r.choice(self.names))
        if x < 0.7:
            return r.choice(self.numbers).rstrip(":")
        if x < 0.75:
            return "NOWHERE"
        if x < 0.8:
            return ""
        if x < 0.85:
            return "(" + r.choice(self.names) + ")"
        if x < 0.9:
            return r.choice(self.names) + r.choice([",", ":", ")", ",XX ", "!"]) + r.choice(self.names)
        return r.choice(self.names) + "\xe9"

    def keyword(self):
        return vary_case(self.r, self.r.choice(["GOTO", "GOSUB", "XX", "GOTO", "XX"]))

    def piece(self):
        r = self.r
        x = r.random()
        if x < 0.3:
            kw = self.keyword()
            sep = r.choice([" ", " ", "", "\t", "  ", "X", "("])
            return kw + sep + self.ref()
        if x < 0.4:
            return "PRINT " + r.choice(['"hello  world"', '"GOTO ' + r.choice(self.names) + '"',
                                        '"REM"', '"unclosed  ', '"a"b"', '""', '"  \t "'])
        if x < 0.45:
            return "ON K GOTO " + self.ref() + "," + r.choice(["", "XX ", "xx", "XX\t"]) + self.ref()
        if x < 0.5:
            return "IF A" + r.choice(["=1", ""]) + " THEN " + r.choice(["XX ", "XX", "GOTO ", "xx "]) + self.ref()
        if x < 0.55:
            return r.choice(["CALL GOTOXY(1,2)", "MAXX = 5", "XXX " + self.ref(), "A=1:B=2",
                             "PRINT PREMIUM", "LET" + blanks(r) + "A" + blanks(r) + "=" + blanks(r) + "1",
                             "X=1:", "GOTO GOTOX", "GOSUBGOSUB", "XXXXX"])
        if x < 0.6:
            return "PRINT " + "".join(r.choice("ABCDEFGHIJ0123456789 ;+") for _ in range(r.randint(1, 200)))
        if x < 0.63:
            return "PRINT " + "".join(chr(b[0]) for b in r.choices(HIGH, k=r.randint(1, 4)))
        if x < 0.66:
            return r.choice(["REM note", "rem", "REM", "Rem x GOTO LOOP", "REMARK", "PREMIUM", "REM\"x"])
        if x < 0.7:
            return blanks(r)
        return r.choice(["PRINT X", "END", "RETURN", "A = A + 1", "PRINT", "NEXT I",
                         "FOR I=1 TO 10", "INPUT N$", "CLS", "STOP", "DIM A(10)"])

    def statement(self):
        r = self.r
        n = r.choice([1, 1, 1, 2, 2, 3])
        parts = [self.piece() for _ in range(n)]
        out = parts[0]
        for p in parts[1:]:
            out += r.choice([blanks(r), ":", ": ", " : "]) + p
        if r.random() < 0.08:
            out += blanks(r) + r.choice(["REM tail", "rem", "REM", "REMARK x"])
        if r.random() < 0.05:
            out += blanks(r)
        return out

    def label_def(self):
        name = self.r.choice(self.names)
        self.defined.append(name)
        return vary_case(self.r, name)

    def line(self):
        r = self.r
        x = r.random()
        lead = r.choice(["", "", "", " ", "  ", "\t"])
        if x < 0.12:
            return lead + self.label_def() + ":" + r.choice(["", "", " ", "\t", " REM note", "REM", " rem x"])
        if x < 0.3:
            return lead + self.label_def() + ":" + r.choice(["", " ", "  ", "\t"]) + self.statement()
        if x < 0.42:
            num = r.choice(self.numbers)
            self.defined.append(num)
            return lead + num + r.choice([" ", " ", "\t", "  ", "\v", ""]) + r.choice([self.statement(), "", "REM x"])
        if x < 0.47:
            return r.choice(["", "", " ", "\t", "  \t "])
        if x < 0.52:
            return lead + r.choice(["REM note", "rem", "  REM", "REMARK", "PRINT PREMIUM", 'PRINT "REM"',
                                    "X=1: REM note", "PRINT X REM note", "REM\tx", "xREM", "REM:"])
        if x < 0.55:
            return lead + self.label_def() + " : PRINT"
        return lead + self.statement()

    def program(self):
        r = self.r
        size = r.random()
        if size < 0.75:
            count = r.randint(0, 25)
        elif size < 0.87:
            count = r.randint(25, 120)
        elif size < 0.95:
            count = r.randint(780, 1100)
        else:
            count = r.randint(300, 700)
        lines = []
        if r.random() < 0.2:
            num = r.choice(self.numbers)
            self.defined.append(num)
            lines.append(num + " PRINT FIRST")
        big = count >= 780 and size < 0.95
        for _ in range(count):
            if big and r.random() < 0.9:
                lines.append(r.choice(["PRINT I", "A=1", "GOTO " + r.choice(self.names), "",
                                       self.names[0] + ":", "GOSUB " + r.choice(self.names)]))
                continue
            if size >= 0.95 and r.random() < 0.7:
                lines.append("PRINT " + "Z" * r.randint(40, 150))
            elif size >= 0.87 and r.random() < 0.5:
                lines.append(r.choice(["PRINT I", "A=1", "GOTO " + r.choice(self.names), ""]))
            else:
                lines.append(self.line())
        data = b""
        for i, ln in enumerate(lines):
            b = ln.encode("latin-1")
            if r.random() < 0.03:
                b = b.replace(b" ", b" \r", 1)
            data += b
            if i < len(lines) - 1 or r.random() < 0.6:
                data += r.choice([b"\n", b"\n", b"\n", b"\r\n", b"\r\n", b"\r"])
        if r.random() < 0.05 and data:
            cut = r.randint(0, len(data))
            data = data[:cut] + b"\x1a" + data[cut:]
        if r.random() < 0.02:
            data += b"\x1a" + b"GOTO NOWHERE\n"
        return data

    def number_text(self):
        r = self.r
        if r.random() < 0.8:
            return r.choice(["0", "1", "5", "10", "100", "007", "12x", "2", "3", "1000", "20", "50"])
        return r.choice(["29990", "30000", "30001", "32767", "32768", "65536", "65546",
                         "99999999999999999999", "29000"])

    def option(self):
        r = self.r
        prefix = r.choice(["-", "-", "-", "/", "x", "+", "R", "9", " ", "\xe9"])
        x = r.random()
        if x < 0.97:
            letter = r.choice("RWENIRWNI")
            if r.random() < 0.3:
                letter = letter.lower()
            if letter in "RWErwe":
                return prefix + letter
            return prefix + letter + self.number_text()
        return r.choice(["-RW", "-R1", "-Ex", "-N", "-I", "-Nx5", "-N-5", "-Q", "", "-", "-n", "R"])

    def options(self):
        r = self.r
        opts = []
        if r.random() < 0.7:
            for _ in range(r.randint(0, 4)):
                opts.append(self.option())
        return [o.encode("latin-1") for o in opts]


def sized_program(r, target, width):
    """Statements numbered from 1000 in steps of 1 (so every number has four
    digits) whose assembled blocks add up to exactly target bytes; a block is
    the number, a blank, the text and two line-end bytes."""
    lines = []
    left = target
    while left > 0:
        if 1 <= left - 7 <= width:
            k = left - 7
        else:
            k = r.randint(max(1, min(width // 2, left - 15)), min(width, left - 15))
        lines.append(b"PRINT"[:k] + b"Z" * max(0, k - 5))
        left -= 7 + k
    return b"\n".join(lines)


def special(g):
    """Rare shapes: exact output sizes, huge lines, many input lines,
    control bytes."""
    r = g.r
    x = r.random()
    if x < 0.35:
        # Scrambled files at the size steps of the layout.
        target = r.choice([0, 8, 9, 290, 291, 292, 293, 299, 300, 301, 302, 303,
                           1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018])
        data = sized_program(r, target, r.choice([10, 100, 150]))
        if r.random() < 0.3 and data:
            # A byte 0xFF cuts what its line feeds into the scrambler.
            for _ in range(r.randint(1, 3)):
                i = r.randrange(len(data))
                if data[i:i + 1] == b"Z":
                    data = data[:i] + b"\xff" + data[i + 1:]
        return data, [b"-N1000", b"-I1", b"-E"], "normal"
    if x < 0.6:
        # Plain files at the 30000-byte limit.
        target = r.choice([29999, 30000, 30001, 30002])
        data = sized_program(r, target, r.choice([100, 140, 150]))
        opts = [b"-N1000", b"-I1"] + ([b"-E"] if r.random() < 0.3 else [])
        return data, opts, "normal"
    if x < 0.65:
        # Runs of markers of every length, alone and around labels.
        lines = [b"X: PRINT", b"XX: PRINT"]
        for _ in range(r.randint(1, 20)):
            lines.append(r.choice([b"", b"A", b"GOTO ", b"PRINT "]) + b"X" * r.randint(0, 40)
                         + r.choice([b"", b" X", b" XX", b":", b" "]))
        return b"\n".join(lines), g.options(), "normal"
    if x < 0.7:
        # One line longer than 65535 characters, references far inside it.
        body = b"Y" * r.randint(65500, 70000)
        if r.random() < 0.5:
            body = body[:65530] + b" GOTO LOOP XXLOOP GOSUB LOOP " + body[65530:]
        data = (b"LOOP: PRINT 1\n" + b"PRINT " + body + b" : GOTO LOOP : GOSUB NOWHERE : XX LOOP\n"
                + b"GOTO LOOP\n")
        return data, g.options(), "normal"
    if x < 0.8:
        # More than 65535 input lines, diagnostics far down.
        n = r.randint(65530, 66000)
        data = b"\n" * n + b"GOTO NOWHERE\nA: PRINT\nA:\n"
        return data, g.options(), "normal"
    if x < 0.9:
        # Control bytes and NUL inside statements and labels.
        pieces = [b"PRINT \x00A", b"L\x00B: PRINT", b"\x01GOTO LOOP", b"LOOP:\x1bX",
                  b"GOTO\x00LOOP", b"PRINT \x7f", b"10\x00 PRINT", b"XX\x00"]
        data = b"\n".join(r.choice(pieces) for _ in range(r.randint(1, 12)))
        return data, g.options(), "normal"
    kind = r.choice(["badout", "bothbad", "dirin", "same"])
    return g.program(), g.options(), kind


DENSE = ["G", "O", "T", "S", "U", "B", "X", "X", "R", "E", "M", "L", ":", " ", " ", "\t",
         "\"", "1", "0", "_", "(", ")", ",", "GOTO", "gosub", "XX", "REM", "go", "xX", "\xff"]


def dense(g):
    """Short lines from a tiny alphabet of keyword pieces: overlapping and
    clipped keywords, markers in runs, labels made of the same letters."""
    r = g.r
    labels = ["X", "XX", "GO", "T", "1", "10", "O", "TO", "_", "B1", "S"]
    lines = []
    for _ in range(r.randint(1, 30)):
        x = r.random()
        body = "".join(r.choice(DENSE) for _ in range(r.randint(0, 12)))
        if x < 0.3:
            lines.append(r.choice(labels) + ":" + body)
        elif x < 0.4:
            lines.append(r.choice(labels) + ":")
        elif x < 0.5:
            lines.append(r.choice(["1", "10", "0", "20"]) + " " + body)
        else:
            lines.append(body)
    data = "\n".join(lines).encode("latin-1")
    return data, g.options(), "normal"


def generate(seed):
    g = Gen(seed)
    x = g.r.random()
    if x < 0.04:
        return special(g)
    if x < 0.2:
        return dense(g)
    data = g.program()
    opts = g.options()
    kind = "normal"
    x = g.r.random()
    if x < 0.01:
        kind = "missing"
    elif x < 0.015:
        kind = "few"
    return data, opts, kind


if __name__ == "__main__":
    import sys
    d, o, k = generate(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    print(repr(d))
    print(o, k)
