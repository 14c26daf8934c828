#!/usr/bin/env python3
"""Turns a classic line-numbered BASIC program into velprep's labelled form.

Every line number that the program names (after GOTO, GOSUB, THEN, ELSE, RESTORE and in the
later entries of an ON ... GOTO/GOSUB list) becomes a label L<number> in front of its
statement; all other line numbers are dropped, and velprep numbers the statements again.
References after GOTO and GOSUB are written as the bare label; those after THEN, ELSE and
RESTORE and the second and later entries of an ON list get the XX marker in front.

velprep reads the result by its own rules, and a program is refused (ConversionRefused) when
those rules would change what the program does, naming every such place:
  * velprep replaces whatever follows every GOTO, GOSUB and XX it finds, inside names, strings
    and remarks as well, so such text elsewhere in a statement cannot be kept;
  * GO TO and GO SUB written apart are no keywords to velprep, so their targets would stay
    old line numbers;
  * a REM token cuts the rest of the line, which must then be a real remark;
  * runs of white space outside double quotes shrink to one blank, which would alter
    unquoted DATA items and the tail of an unclosed string;
  * ERL lets a program compute with its own line numbers, which velprep changes;
and, kept apart from those reasons, when velprep's output would break one of its limits:
600 statements, statement numbers up to 30000, 160 characters a line, 30000 bytes.

Besides the labelled text the converter predicts the exact bytes velprep writes for it, so
that the corpus test can check velprep's output as well as the program's behaviour.

Texts are handled as Latin-1 so that every byte passes through unchanged.
"""

import re
import sys
from dataclasses import dataclass, field

WHITE_SPACE = " \t\n\v\f\r"
MAX_STATEMENTS = 600
MAX_LINE_CHARS = 160
MAX_OUTPUT_BYTES = 30000
MAX_STATEMENT_NUMBER = 30000


class ConversionRefused(Exception):
    """The program cannot be put into labelled form without changing what it does, or its
    labelled form would break velprep's limits.

    `reasons` lists every place where the labelled form would change the program, `limits`
    every limit that velprep's output would break; `labelled_text` is the labelled form as far
    as it could be written (None when the program could not be read at all)."""

    def __init__(self, reasons, limits=(), labelled_text=None):
        if isinstance(reasons, str):
            reasons = [reasons]
        self.reasons = list(reasons)
        self.limits = list(limits)
        self.labelled_text = labelled_text
        super().__init__("; ".join(self.reasons + self.limits))


@dataclass
class Statement:
    """One statement as velprep will number it."""
    source_number: int      # the line number it had in the original program
    text: str               # its text after REM removal and compaction, labels not yet replaced
    labels: list = field(default_factory=list)  # labels bound to it, in binding order


@dataclass
class Conversion:
    labelled_text: str      # the program in labelled form, one source line per statement
    statements: list        # the statements velprep makes of it, in output order
    label_lines: dict       # label name -> original line number it stands for

    def expected_output(self, start, step):
        """The bytes velprep writes for the labelled text with this numbering."""
        numbers = {}
        for index, statement in enumerate(self.statements):
            for label in statement.labels:
                numbers[label] = start + index * step
        chunks = []
        for index, statement in enumerate(self.statements):
            text = replace_labels(statement.text, numbers)
            chunks.append(f"{start + index * step} {text}\r\n")
        return "".join(chunks)

    def number_map(self, start, step):
        """velprep's statement number -> the original line number."""
        return {start + index * step: statement.source_number
                for index, statement in enumerate(self.statements)}


def label_name(line_number):
    return f"L{line_number}"


def is_label_char(ch):
    return ch.isascii() and (ch.isalnum() or ch == "_")


# ---------------------------------------------------------------------------------------
# velprep's own reading rules, as far as the converter relies on them


def next_token(text, pos):
    """velprep's token reader: skip white space, then read up to white space outside quotes.

    Returns (token, position after the token)."""
    while pos < len(text) and text[pos] in WHITE_SPACE:
        pos += 1
    start = pos
    quoted = False
    while pos < len(text):
        ch = text[pos]
        if ch in WHITE_SPACE and not quoted:
            break
        if ch == '"':
            quoted = not quoted
        pos += 1
    return text[start:pos], pos


def tokens(text):
    pos = 0
    result = []
    while True:
        token, pos = next_token(text, pos)
        result.append(token)
        if pos >= len(text):
            return result


def compact(text):
    """Tokens joined by one blank, blanks at the end removed."""
    return " ".join(tokens(text)).rstrip(" ")


def rem_cut(text):
    """Where velprep cuts the line for a REM token: the position before the white space in
    front of the first token equal to REM, or None."""
    if "rem" not in text.lower():
        return None
    pos = 0
    while pos < len(text):
        before = pos
        token, pos = next_token(text, pos)
        if token.upper() == "REM":
            return before
    return None


def replace_labels(text, numbers):
    """velprep's replacement as the converter writes references: the label after GOTO or
    GOSUB becomes the number, and "XX " + label becomes a blank and the number."""
    # A label that names no statement stays as it is (only possible in a refused program).
    def keyword(match):
        return match.group(1) + match.group(2) + str(numbers.get(match.group(3), match.group(3)))

    def marker(match):
        return " " + str(numbers.get(match.group(1), match.group(1)))

    text = re.sub(r"(?i)(GOTO|GOSUB)(\s*)(L\d+)", keyword, text)
    return re.sub(r"XX (L\d+)", marker, text)


def count_overlapping(haystack, needle):
    count = 0
    pos = haystack.find(needle)
    while pos >= 0:
        count += 1
        pos = haystack.find(needle, pos + 1)
    return count


# ---------------------------------------------------------------------------------------
# Reading the line-numbered program


@dataclass
class Reference:
    start: int          # where the line number's digits begin in the statement text
    end: int            # one past its last digit
    target: int         # the line number
    keyword: str        # GOTO, GOSUB (bare label) or THEN, ELSE, RESTORE, ON-LIST (marker)


REFERENCE_KEYWORDS = ("GOSUB", "GOTO", "THEN", "ELSE", "RESTORE")


def scan_statement_text(text, source_number, problems):
    """Finds the line-number references of one line's text, outside strings and remarks.

    Also reports the spans of unquoted DATA text, for the white-space check. What velprep
    would miss is added to `problems`."""
    references = []
    data_spans = []
    upper = text.upper()
    pos = 0
    quoted = False
    statement_start = True
    in_data = None
    while pos < len(text):
        ch = text[pos]
        if quoted:
            if ch == '"':
                quoted = False
            pos += 1
            continue
        if ch == '"':
            quoted = True
            pos += 1
            statement_start = False
            continue
        if ch == ":" and in_data is None:
            statement_start = True
            pos += 1
            continue
        if ch in WHITE_SPACE:
            pos += 1
            continue
        if statement_start:
            statement_start = False
            if upper.startswith("REM", pos):
                break  # the rest of the line is a remark
            if upper.startswith("DATA", pos):
                in_data = pos + 4
                pos += 4
                continue
        if in_data is not None:
            pos += 1
            continue
        if re.match(r"GO\s+(TO|SUB)\s*\d", upper[pos:]):
            problems.append(
                f"line {source_number}: GO TO / GO SUB written apart, which velprep does not see")
            pos += 2
            continue
        matched = next((k for k in REFERENCE_KEYWORDS if upper.startswith(k, pos)), None)
        if matched is None:
            pos += 1
            continue
        pos += len(matched)
        number = re.match(r"[ \t]*(\d+)", text[pos:])
        if number is None:
            continue
        start = pos + number.start(1)
        end = pos + number.end(1)
        references.append(Reference(start, end, int(number.group(1)), matched))
        pos = end
        if matched in ("GOTO", "GOSUB"):
            # further targets of an ON ... GOTO/GOSUB list
            while True:
                entry = re.match(r"[ \t]*,[ \t]*(\d+)", text[pos:])
                if entry is None:
                    break
                references.append(Reference(pos + entry.start(1), pos + entry.end(1),
                                            int(entry.group(1)), "ON-LIST"))
                pos += entry.end(1)
    if in_data is not None:
        data_spans.append((in_data, len(text)))
    return references, data_spans


def check_data_spacing(text, data_spans, source_number, problems):
    """Unquoted DATA items keep their inner white space; compaction would change it."""
    for start, end in data_spans:
        quoted = False
        pos = start
        while pos < end:
            ch = text[pos]
            if ch == '"':
                quoted = not quoted
            if not quoted and ch in WHITE_SPACE:
                run_end = pos
                while run_end < end and text[run_end] in WHITE_SPACE:
                    run_end += 1
                before = text[start:pos].rstrip(WHITE_SPACE)
                after = text[run_end:end]
                inner = (before and before[-1] != "," and after and after[0] not in ",:")
                if inner and text[pos:run_end] != " ":
                    problems.append(
                        f"line {source_number}: an unquoted DATA item with white space "
                        f"{text[pos:run_end]!r} inside, which compaction would shorten")
                pos = run_end
                continue
            pos += 1


def check_unclosed_string(text, source_number, problems):
    if text.count('"') % 2 == 1 and text.rstrip(" ") != text:
        problems.append(
            f"line {source_number}: an unclosed string ending in blanks, which compaction removes")


def read_program(source):
    """The program's lines as (line number, statement text), in file order."""
    lines = []
    raw_lines = source.split("\n")
    if raw_lines and raw_lines[-1] == "":
        raw_lines.pop()
    for index, raw in enumerate(raw_lines, start=1):
        if "\r" in raw or "\x1a" in raw:
            raise ConversionRefused(f"file line {index}: carriage return or Ctrl-Z byte")
        if raw.strip(WHITE_SPACE) == "":
            continue
        match = re.match(r"[ \t]*(\d+)", raw)
        if match is None:
            raise ConversionRefused(f"file line {index}: no line number")
        lines.append((int(match.group(1)), raw[match.end():]))
    numbers = [number for number, _ in lines]
    if len(set(numbers)) != len(numbers):
        raise ConversionRefused("a line number occurs twice")
    if numbers != sorted(numbers):
        raise ConversionRefused("line numbers out of order")
    return lines


# ---------------------------------------------------------------------------------------
# Conversion


def convert(source):
    """Converts the program text. Raises ConversionRefused, naming every reason found, when
    it cannot be done faithfully or when velprep's output would break a limit."""
    lines = read_program(source)
    defined = {number for number, _ in lines}
    problems = []

    scanned = []
    referenced = set()
    for number, text in lines:
        references, data_spans = scan_statement_text(text, number, problems)
        kept = []
        for reference in references:
            if reference.target not in defined:
                problems.append(
                    f"line {number}: refers to line {reference.target}, which does not exist")
                continue
            referenced.add(reference.target)
            kept.append(reference)
        scanned.append((number, text, kept, data_spans))

    out_lines = []
    statements = []
    pending = []
    for number, text, references, data_spans in scanned:
        if re.search(r"(?i)(?<![A-Z0-9_$])ERL(?![A-Z0-9_$])", strip_strings(text)):
            problems.append(f"line {number}: ERL, the program computes with its own line numbers")
        check_data_spacing(text, data_spans, number, problems)
        check_unclosed_string(text, number, problems)

        converted = write_references(text, references)
        body = converted.strip(WHITE_SPACE)
        label = label_name(number) if number in referenced else None
        if label is not None:
            out_lines.append(f"{label}:" + (f"\t{body}" if body else ""))
        elif body:
            out_lines.append(f"\t{body}")

        # What velprep makes of this line.
        if label is not None:
            pending.append(label)
        cut = rem_cut(body)
        if cut is not None:
            kept = body[:cut].rstrip(WHITE_SPACE)
            if kept and not kept.endswith(":"):
                problems.append(
                    f"line {number}: the word REM where it starts no remark, which velprep removes")
            body = body[:cut].rstrip(" ")
        if not body:
            continue
        check_keywords(body, number, problems)
        statements.append(Statement(number, compact(body), pending))
        pending = []

    if pending:
        problems.append(f"{', '.join(pending)} stand for lines without a statement after them")
    labelled_text = "".join(line + "\n" for line in out_lines)
    conversion = Conversion(labelled_text, statements, {label_name(n): n for n in referenced})

    limits = []
    if len(statements) > MAX_STATEMENTS:
        limits.append(f"{len(statements)} statements, more than {MAX_STATEMENTS}")
    for start, step in ((100, 10), (1000, 5)):
        numbering = f"numbered from {start} in steps of {step}"
        last = start + (len(statements) - 1) * step
        if last > MAX_STATEMENT_NUMBER:
            limits.append(f"statement numbers up to {last}, above {MAX_STATEMENT_NUMBER}, {numbering}")
        expected = conversion.expected_output(start, step)
        longest = max((len(line) for line in expected.split("\r\n")), default=0)
        if longest > MAX_LINE_CHARS:
            limits.append(f"an output line of {longest} characters, {numbering}")
        size = len(expected.encode("latin-1"))
        if size > MAX_OUTPUT_BYTES:
            limits.append(f"{size} bytes of output, more than {MAX_OUTPUT_BYTES}, {numbering}")
    if problems or limits:
        raise ConversionRefused(sorted(problems, key=reason_line), limits, labelled_text)
    return conversion


def reason_line(reason):
    """The line number that a reason names, to list the reasons in program order."""
    match = re.match(r"line (\d+): ", reason)
    return int(match.group(1)) if match else float("inf")


def strip_strings(text):
    return re.sub(r'"[^"]*("|$)', '""', text)


def write_references(text, references):
    """The statement text with every referenced line number written as its label."""
    pieces = []
    pos = 0
    for reference in references:
        before = text[pos:reference.start]
        label = label_name(reference.target)
        if reference.keyword in ("GOTO", "GOSUB"):
            replacement = label
        else:
            # The marker swallows the character behind it; a blank in front keeps it
            # from joining an X of the text before it.
            replacement = "XX " + label
            if before and before[-1] not in " \t,":
                replacement = " " + replacement
            elif not before and pieces and pieces[-1][-1:] not in (" ", "\t", ","):
                replacement = " " + replacement
        after = text[reference.end:reference.end + 1]
        if after and is_label_char(after):
            replacement += " "
        pieces.append(before)
        pieces.append(replacement)
        pos = reference.end
    pieces.append(text[pos:])
    return "".join(pieces)


def check_keywords(body, number, problems):
    """Every GOTO, GOSUB and XX that velprep will find must be one the converter wrote."""
    lower = body.lower()
    ours_goto = len(re.findall(r"(?i)GOTO\s*L\d+", body))
    ours_gosub = len(re.findall(r"(?i)GOSUB\s*L\d+", body))
    ours_marker = len(re.findall(r"XX L\d+", body))
    if count_overlapping(lower, "goto") != ours_goto:
        problems.append(f"line {number}: the word GOTO where it names no line")
    if count_overlapping(lower, "gosub") != ours_gosub:
        problems.append(f"line {number}: the word GOSUB where it names no line")
    if count_overlapping(lower, "xx") != ours_marker:
        problems.append(f"line {number}: XX in the text, which velprep takes for its marker")


def main(argv):
    if len(argv) != 3:
        print("usage: basic_to_labels.py PROGRAM.BAS LABELLED.BAS", file=sys.stderr)
        return 2
    with open(argv[1], encoding="latin-1", newline="") as f:
        source = f.read()
    try:
        conversion = convert(source)
    except ConversionRefused as refused:
        for reason in refused.reasons:
            print(f"{argv[1]}: cannot be converted faithfully: {reason}", file=sys.stderr)
        for limit in refused.limits:
            print(f"{argv[1]}: beyond velprep's limits: {limit}", file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="latin-1", newline="") as f:
        f.write(conversion.labelled_text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
