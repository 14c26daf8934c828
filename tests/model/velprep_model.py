#!/usr/bin/env python3
"""A plain, step-by-step model of velprep, used to cross-check the binary.

run_model(args, files) takes the command-line arguments after the program
name and a dict of file name -> bytes for the files that exist, and answers
(console text, output bytes or None when no output file is made, exit status).
Scrambled output (-E) cannot be modelled byte for byte, since its key comes
from the clock; for it the model answers the plain bytes that the scrambler is
fed, line by line, and check_scrambled() tests a scrambled file against them.
"""

import sys

MAX_NUMBER = 30000
MAX_CHARS = 160
MAX_STATEMENTS = 600
MAX_OUTPUT = 30000
SATURATE = 32767

OPT_DROP_REM = 1
OPT_COMPACT = 2
OPT_AUTO = 4
OPT_SCRAMBLE = 8

WHITE = b" \t\n\v\f\r"

USAGE = (
    "Command Line Format:\n"
    "velprep infile outfile <options>\n"
    "<options>:\n"
    "-R     Pass through all REM statements from the infile to the outfile\n"
    "       Default is eliminate REM statements from output file\n"
    "-NXXX  Start statement number with XXX.\n"
    "       Default starting number is 100.\n"
    "-IYYY  Increment statement numbering by YYY.\n"
    "       Default increment step is 10.\n"
    "-W     Do not compress white space with in a statement.\n"
    "       Default is to compress multiple space (or tab) characters"
    "to a single space (or tab) character\n"
    "-E     Encrypt the file.\n"
    "       Default is not to encrypt."
)

ERR_LABEL_NOT_FOUND = "**Error**  Label Not Found!  Input File Line # "
ERR_NO_LABEL = "**Error**  No Label!  Input File Line # "
ERR_MAX_LINE = "**Error**  Maximum Line #(30000) Reached!  Input File Line # "
ERR_MAX_CHARS = "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # "
ERR_MAX_LINES = "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # "
ERR_DUPLICATE = "**Error**  Duplicate Label Found!  Input File Line # "
ERR_SIZE = "**Error** Maximum Output File Size Reached(30000 Bytes)!"


def is_white(c):
    return c in WHITE


def is_digit(c):
    return 48 <= c <= 57


def is_letter(c):
    return 65 <= c <= 90 or 97 <= c <= 122


def is_label_char(c):
    return is_letter(c) or is_digit(c) or c == 95


_UPPER = bytes(c - 32 if 97 <= c <= 122 else c for c in range(256))


def upper(b):
    """Upper-case form used by every comparison: ASCII letters only."""
    return b.translate(_UPPER)


def find_nocase(text, word, start):
    if start > len(text):
        return -1
    return upper(text).find(upper(word), start)


def digit_value(b, start=0):
    """Value of the digit run at b[start:], saturated at 32767."""
    value = 0
    i = start
    while i < len(b) and is_digit(b[i]):
        value = min(SATURATE, value * 10 + (b[i] - 48))
        i += 1
    return value


def sat_add(a, b):
    return min(SATURATE, a + b)


def read_token(text, pos):
    """Token reader: answers (token, position after it, reached end)."""
    n = len(text)
    while pos < n and is_white(text[pos]):
        pos += 1
    start = pos
    quoted = False
    while pos < n:
        c = text[pos]
        if is_white(c) and not quoted:
            return text[start:pos], pos, False
        if c == 34:
            quoted = not quoted
        pos += 1
    return text[start:pos], pos, True


def get_label(text):
    """Takes the label off the front of a source line: (label, rest)."""
    n = len(text)
    pos = 0
    while pos < n and text[pos] == 32:
        pos += 1
    if pos < n and is_digit(text[pos]):
        start = pos
        while pos < n and not is_white(text[pos]):
            pos += 1
        label = text[start:pos]
    else:
        start = pos
        while pos < n and is_label_char(text[pos]):
            pos += 1
        label = text[start:pos]
        if not (pos < n and text[pos] == 58):
            label = b""
    if not label:
        return b"", text
    cut = min(n, pos + 1)
    return label, text[cut:]


def extract_label(token):
    i = 0
    while i < len(token) and is_label_char(token[i]):
        i += 1
    return token[:i]


def compress(text):
    out = b""
    pos = 0
    end = False
    while not end:
        tok, pos, end = read_token(text, pos)
        out += tok + b" "
    return out.rstrip(b" ")


class Line:
    def __init__(self, number, text, input_line):
        self.number = number
        self.text = text
        self.input_line = input_line
        self.errors = []


class Model:
    def __init__(self, options, start, step):
        self.options = options
        self.next_number = start
        self.increment = step
        self.explicit = False
        self.labels = {}  # upper-case label -> Line
        self.lines = []
        self.console = []
        self.error_seen = False

    def say(self, s):
        self.console.append(s + "\n")

    def set_error(self, line, head):
        text = head + str(line.input_line)
        line.errors.append(text)
        self.say(text)
        self.error_seen = True

    def auto_number(self):
        n = self.next_number
        self.next_number = sat_add(self.next_number, self.increment)
        return n

    def line_number(self, label):
        if label and is_digit(label[0]):
            if self.options & OPT_AUTO:
                return self.auto_number()
            value = digit_value(label)
            self.next_number = sat_add(value, 1)
            self.explicit = True
            return value
        if self.explicit:
            return -1
        n = self.auto_number()
        self.options |= OPT_AUTO
        return n

    def read(self, data):
        if data.startswith(b"\xef\xbb\xbf"):  # a UTF-8 byte order mark in front is passed over
            data = data[3:]
        pending = []
        deferred = []
        count = 0
        input_line = 0
        stopped = False
        for raw in data.split(b"\n"):
            input_line += 1
            label, text = get_label(raw)
            if label:
                pending.append(label)
                if is_letter(label[0]) and not text:
                    continue
            if (self.options & OPT_COMPACT) and not text:
                continue
            if (self.options & OPT_DROP_REM) and find_nocase(text, b"REM", 0) >= 0:
                pos = 0
                end = False
                while not end:
                    mark = pos
                    tok, pos, end = read_token(text, pos)
                    if upper(tok) == b"REM":
                        text = text[:mark].rstrip(b" ")
                        break
                if not text:
                    continue
            number = 0
            if text:
                count += 1
                number = self.line_number(label)
            if self.options & OPT_COMPACT:
                text = compress(text)
            line = Line(number, text, input_line)
            if number > MAX_NUMBER:
                self.set_error(line, ERR_MAX_LINE)
                stopped = True
                break
            while pending and line.text:
                key = upper(pending.pop(0))
                if key in self.labels:
                    self.say(ERR_DUPLICATE + str(input_line))
                    self.error_seen = True
                else:
                    self.labels[key] = line
            self.lines.append(line)
            if number == -1:
                deferred.append(line)
            if count > MAX_STATEMENTS:
                self.set_error(line, ERR_MAX_LINES)
                stopped = True
                break
        if not stopped:
            for line in deferred:
                self.increment = 1
                line.number = self.auto_number()
                if line.number > MAX_NUMBER:
                    self.set_error(line, ERR_MAX_LINE)
                    break

    def search_and_replace(self, keyword, line):
        marker = upper(keyword) == b"XX"
        kp = find_nocase(line.text, keyword, 0)
        if kp < 0:
            return
        if marker:
            line.text = line.text[:kp] + line.text[kp + 2:]
        while kp >= 0:
            rp = kp + 1 if marker else kp + len(keyword)
            if rp > len(line.text):
                self.set_error(line, ERR_NO_LABEL)
                return
            tok, _, _ = read_token(line.text, rp)
            if not tok:
                self.set_error(line, ERR_NO_LABEL)
                return
            tstart = rp
            while is_white(line.text[tstart]):
                tstart += 1
            label = extract_label(tok)
            target = self.labels.get(upper(label)) if label else None
            if target is None:
                self.set_error(line, ERR_LABEL_NOT_FOUND)
            else:
                digits = str(target.number).encode()
                line.text = line.text[:tstart] + digits + line.text[tstart + len(label):]
            kp = find_nocase(line.text, keyword, rp)
            if kp >= 0 and marker:
                line.text = line.text[:kp] + line.text[kp + 2:]

    def write(self):
        """Output pass: answers the list of assembled blocks, in order."""
        blocks = []
        total = 0
        for line in self.lines:
            self.search_and_replace(b"GOTO", line)
            self.search_and_replace(b"GOSUB", line)
            self.search_and_replace(b"XX", line)
            num = str(line.number).encode()
            if len(num) + len(line.text) + 1 > MAX_CHARS:
                self.set_error(line, ERR_MAX_CHARS)
            block = num + b" " + line.text + b"\r\n"
            for e in line.errors:
                block += e.encode() + b"\n"
            blocks.append(block)
            total += len(line.errors)
        return blocks, total


def scrambled_size(blocks):
    fed = sum(len(b.split(b"\xff", 1)[0]) for b in blocks)
    if fed <= 300:
        return fed, 1024
    if fed <= 1015:
        return fed, 1025
    return fed, fed + 8


LOST_255 = (": error: a byte 255 in this statement ends its scrambled text: the rest of the line, "
            "its line end included, is not in the scrambled file\n")
LOST_3 = (": error: a byte 3 in this statement is taken for the end marker of the scrambled file: "
          "the target loses the program from there on\n")


def scramble_losses(infile, blocks, input_lines, size):
    """The standard error of a scrambled run: each block with a byte 255, and the first
    byte 3 written into a file that ends at an end marker (1024 or 1025 bytes)."""
    errors = ""
    marker_seen = size > 1025
    for block, line in zip(blocks, input_lines):
        written = block.split(b"\xff", 1)[0]
        where = infile.decode("latin-1") + ":" + str(line)
        if not marker_seen and 3 in written:
            marker_seen = True
            errors += where + LOST_3
        if b"\xff" in block:
            errors += where + LOST_255
    return errors


def parse_options(args):
    """Answers (options, start, step) or None for an invalid option."""
    options = OPT_DROP_REM | OPT_COMPACT
    start, step = 100, 10
    for a in args:
        if len(a) < 2:
            return None
        letter = a[1:2].upper()
        if letter in (b"R", b"W", b"E"):
            if len(a) != 2:
                return None
            if letter == b"R":
                options &= ~OPT_DROP_REM
            elif letter == b"W":
                options &= ~OPT_COMPACT
            else:
                options |= OPT_SCRAMBLE
        elif letter in (b"N", b"I"):
            if len(a) < 3 or not is_digit(a[2]):
                return None
            options |= OPT_AUTO
            if letter == b"N":
                start = digit_value(a, 2)
            else:
                step = digit_value(a, 2)
        else:
            return None
    return options, start, step


def option_warnings(args):
    """The lines on standard error for options that are valid but likely not meant: digits
    of -N or -I with more behind them, and a last -I of step 0."""
    lines = []
    last_step = None
    for a in args:
        letter = a[1:2].upper()
        if letter not in (b"N", b"I"):
            continue
        digits = 2
        while digits < len(a) and is_digit(a[digits]):
            digits += 1
        shown = "'" + a.decode("latin-1") + "'"
        if digits < len(a):
            lines.append("velprep: warning: %s: %s %d; %s behind its digits is ignored\n" % (
                shown, "the start number is" if letter == b"N" else "the step is", digit_value(a, 2),
                a[digits:].decode("latin-1")))
        if letter == b"I":
            last_step = (shown, digit_value(a, 2))
    if last_step and last_step[1] == 0:
        lines.append("velprep: warning: %s: a step of 0 gives every statement the same line number\n" % last_step[0])
    return "".join(lines)


def run_model(args, files, unwritable=(), aliases=None):
    """args: list of bytes (after the program name); files: name -> bytes,
    for the input files that can be read; unwritable: output names that
    cannot be created; aliases: input name -> the names that reach the same
    file.

    Answers a dict: console (str), output (bytes or None), status (int),
    blocks (assembled blocks, for scrambled checks), scramble (bool),
    errors (str: the lines on what a scrambled file loses), option_warnings (str).
    """
    result = {"console": "", "output": None, "status": 2, "blocks": [],
              "scramble": False, "errors": "", "option_warnings": ""}
    if len(args) < 2:
        result["console"] = USAGE
        return result
    parsed = parse_options(args[2:])
    if parsed is None:
        result["console"] = USAGE
        return result
    options, start, step = parsed
    result["option_warnings"] = option_warnings(args[2:])
    infile, outfile = args[0], args[1]
    if infile in files and outfile in (aliases or {}).get(infile, {infile}):
        result["console"] = (outfile.decode("latin-1")
                             + ": Could not be created! It is the input file.\n")
        return result
    if infile not in files or outfile in unwritable:
        if infile not in files:
            result["console"] += infile.decode("latin-1") + ": Could not be opened!\n"
        if outfile in unwritable:
            result["console"] += outfile.decode("latin-1") + ": Could not be created!\n"
        # A missing input leaves the output alone: nothing is created or emptied.
        return result
    data = files[infile]
    if 26 in data:
        data = data[:data.index(26)]
    data = data.replace(b"\r", b"")
    m = Model(options, start, step)
    m.say("Reading File...")
    m.read(data)
    m.say("Writing Output File...")
    blocks, total = m.write()
    if options & OPT_SCRAMBLE:
        _, size = scrambled_size(blocks)
        output = None
    else:
        output = b"".join(blocks)
        size = len(output)
    if size > MAX_OUTPUT:
        m.say(ERR_SIZE)
        m.error_seen = True
        total += 1
    m.say("Total Errors:  " + str(total))
    if options & OPT_SCRAMBLE:
        result["errors"] = scramble_losses(infile, blocks, [line.input_line for line in m.lines], size)
        if result["errors"]:
            m.error_seen = True
    result.update(console="".join(m.console), output=output,
                  status=1 if m.error_seen else 0, blocks=blocks,
                  scramble=bool(options & OPT_SCRAMBLE))
    return result


def rotl(c, r):
    return ((c << r) | (c >> (8 - r))) & 0xFF


def check_scrambled(blocks, data, chain_seen=None):
    """Checks a scrambled file against the plain blocks; answers a list of
    problems (empty when the file is sound) and the start chain byte."""
    problems = []
    fed = b"".join(b.split(b"\xff", 1)[0] for b in blocks)
    t, size = scrambled_size(blocks)
    if len(data) != size:
        problems.append("scrambled size %d, expected %d (T=%d)" % (len(data), size, t))
        return problems, None
    key = data[300:308]
    if 255 in key:
        problems.append("key byte 255")
    stream = data[:300] + data[308:]
    plain = fed + (b"\x03" if t < 1016 else b"")
    # Where the plain bytes stand in the stream (without the key).
    if t < 300:
        positions = list(range(t + 1))
        fill = list(range(t + 1, 300)) + list(range(300, len(stream)))
    elif t == 300:
        positions = list(range(301))
        fill = list(range(301, len(stream)))
    else:
        positions = list(range(len(plain)))
        fill = list(range(len(plain), len(stream)))
    scr = [stream[p] for p in positions]
    chain = scr[0] ^ rotl(plain[0], 1) ^ key[0]
    c0 = chain
    prev = chain
    for i, s in enumerate(scr):
        r = i % 7 + 1
        k = key[i % 8]
        y = s ^ k ^ prev
        if y != rotl(plain[i], r):
            problems.append("scrambled byte %d decodes wrong" % i)
            break
        prev = s
    if any(stream[p] == 255 for p in fill):
        problems.append("fill byte 255")
    if chain_seen is not None and chain_seen != c0:
        problems.append("start chain byte %d differs from %d" % (c0, chain_seen))
    return problems, c0


def main(argv):
    args = [a.encode("latin-1") for a in argv[1:]]
    files = {}
    if len(args) >= 1:
        try:
            with open(args[0], "rb") as f:
                files[args[0]] = f.read()
        except OSError:
            pass
    r = run_model(args, files)
    sys.stdout.write(r["console"])
    if r["output"] is not None and len(args) >= 2:
        with open(args[1], "wb") as f:
            f.write(r["output"])
    return r["status"]


if __name__ == "__main__":
    sys.exit(main(sys.argv))
