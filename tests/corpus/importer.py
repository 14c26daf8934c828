#!/usr/bin/env python3
"""The corpus tests' way to labelled form: velprep-import, run on a numbered program.

`convert(source)` runs velprep-import (the binary named by IMPORT) on the program's text and
answers a Conversion: the labelled text, the statements velprep makes of it (velprep-import
writes one labelled line per statement and velprep reads it under -R -W as it stands), the
velprep options it printed and whether it promises the original byte for byte. A refused
program raises ConversionRefused with velprep-import's reasons ("LINE:COLUMN: text").

Only the labelled form is read here, never the numbered program: velprep-import is the one
reading of numbered programs.
"""

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass, field

IMPORT = None  # the velprep-import binary; set by the harness
LOCATED = re.compile(r"^[^\n]*?:(\d+):(\d+): error: (.*)$")
LABEL_IN_FRONT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*):")


class ConversionRefused(Exception):
    """velprep-import refused the program; `reasons` are its reasons as "LINE:COLUMN: text"."""

    def __init__(self, reasons):
        self.reasons = list(reasons)
        self.limits = []
        self.labelled_text = None
        super().__init__("; ".join(self.reasons))


@dataclass
class Statement:
    source_number: int  # the number of the original line it came from
    text: str           # as velprep reads it: the labelled line behind its label
    labels: list = field(default_factory=list)


def remark_start(text):
    """Where the remark of a labelled line begins (the word REM outside double quotes), or
    its end."""
    quoted = False
    for at, char in enumerate(text):
        if char == '"':
            quoted = not quoted
        elif not quoted and text[at:at + 3].upper() == "REM" and (at == 0 or not text[at - 1].isalnum()) \
                and not text[at + 3:at + 4].isalpha():
            return at
    return len(text)


@dataclass
class Conversion:
    labelled_text: str
    statements: list
    label_lines: dict     # label -> the original line number it stands for
    velprep_options: list
    byte_for_byte: bool

    def numbering(self):
        """(start, step) of the printed options."""
        start = next(int(o[2:]) for o in self.velprep_options if o.startswith("-N"))
        step = next(int(o[2:]) for o in self.velprep_options if o.startswith("-I"))
        return start, step

    def options_with(self, start, step):
        """The printed options with another numbering."""
        return [o for o in self.velprep_options if not o.startswith(("-N", "-I"))] + [f"-N{start}", f"-I{step}"]

    def expected_output(self, start, step):
        """The bytes velprep writes for the labelled text with the printed options and this
        numbering: each reference velprep-import wrote becomes its statement's number."""
        numbers = {}
        for index, statement in enumerate(self.statements):
            for label in statement.labels:
                numbers[label.upper()] = start + index * step
        if not numbers:
            pattern = remark_pattern = None
        else:
            names = "|".join(sorted((re.escape(n) for n in numbers), key=len, reverse=True))
            marked = rf"(?i)(GOTO|GOSUB)(\s*)({names})(?![A-Za-z0-9_])|XX(.)({names})(?![A-Za-z0-9_])"
            # Under --all-targets a label also stands alone, but never inside a remark.
            remark_pattern = re.compile(marked)
            pattern = re.compile(marked + (rf"|(?<=[ \t,])({names})(?![A-Za-z0-9_])"
                                           if "--all-targets" in self.velprep_options else ""))

        def replace(match):
            if match.group(3) is not None:
                return match.group(1) + match.group(2) + str(numbers[match.group(3).upper()])
            if match.group(5) is not None:
                return match.group(4) + str(numbers[match.group(5).upper()])
            return str(numbers[match.group(6).upper()])

        chunks = []
        for index, statement in enumerate(self.statements):
            text = statement.text
            if pattern:
                remark = remark_start(text)
                text = pattern.sub(replace, text[:remark]) + remark_pattern.sub(replace, text[remark:])
            chunks.append(f"{start + index * step} {text}\r\n")
        return "".join(chunks)

    def number_map(self, start, step):
        """velprep's statement number -> the original line number."""
        return {start + index * step: statement.source_number for index, statement in enumerate(self.statements)}


def convert(source, options=()):
    """Runs velprep-import on `source` (text, Latin-1) and answers the Conversion."""
    if IMPORT is None:
        raise RuntimeError("importer.IMPORT names no velprep-import binary")
    with tempfile.TemporaryDirectory(prefix="velprep-import-") as work:
        numbered = os.path.join(work, "numbered.bas")
        labelled = os.path.join(work, "labelled.bas")
        with open(numbered, "wb") as f:
            f.write(source.encode("latin-1"))
        done = subprocess.run([IMPORT, numbered, labelled, *options], capture_output=True, timeout=60)
        out = done.stdout.decode("latin-1")
        err = done.stderr.decode("latin-1")
        if done.returncode == 1:
            reasons = []
            for line in err.splitlines():
                located = LOCATED.match(line)
                if located:
                    reasons.append(f"{located.group(1)}:{located.group(2)}: {located.group(3)}")
                elif ": error: " in line:
                    reasons.append(line.split(": error: ", 1)[1])
            raise ConversionRefused(reasons or [err.strip()])
        if done.returncode != 0:
            raise RuntimeError(f"velprep-import exit {done.returncode}: {err.strip()}")
        with open(labelled, "rb") as f:
            text = f.read().decode("latin-1")
    command = out.splitlines()[0].split()
    velprep_options = command[command.index("OUTFILE") + 1:]
    byte_for_byte = "byte for byte" in out
    # The original line numbers, in order: one labelled line each.
    sources = [int(re.match(r"[ \t]*(\d+)", line).group(1)) for line in source.split("\n")
               if line.strip(" \t\r")]
    statements = []
    label_lines = {}
    for line, number in zip(text.split("\n"), sources):
        label = LABEL_IN_FRONT.match(line)
        if label:
            statements.append(Statement(number, line[label.end():], [label.group(1)]))
            label_lines[label.group(1)] = number
        else:
            statements.append(Statement(number, line, []))
    return Conversion(text, statements, label_lines, velprep_options, byte_for_byte)
