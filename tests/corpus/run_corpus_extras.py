#!/usr/bin/env python3
"""The corpus through velprep's additions: --map, velprep-where and --warn.

For every program of the corpus that velprep-import puts into labelled form, with the
options velprep-import printed:
  * a plain run writes nothing on standard error (no warning is on by default for it);
  * velprep with --warn --map=FILE --stats prints the same console lines as a plain run
    (the table follows the total), writes the same output file, exits 0, and gives no
    unreplaced, in-string or in-name warning;
  * every line of the map leads back to the labelled input line that holds the statement
    (its text after the label) with the labels bound to it;
  * bwbasic runs the output with the program's scripted input, and velprep-where, given
    the transcript, appends to every statement number that bwbasic names the input line that
    holds that statement.
For every line-numbered program of the corpus as it stands, velprep -N1000 -I5 --warn gives
an unreplaced warning for every target that velprep-import had to mark with XX (after THEN,
ELSE, RESTORE, RUN, RESUME and every later target of an ON list; GO TO and GO SUB have a
warning of their own), each pointing at the target's digits, and no other unreplaced warning;
and a plain run gives exactly the warnings that default_warnings.txt lists for it, with a
reason.

Usage: run_corpus_extras.py --velprep PATH --where PATH --import PATH --corpus DIR [--bwbasic PATH] [NAME ...]
Without bwbasic the transcripts are left out and the rest runs.
Exit status: 0 all passed, 1 a program failed, 77 the corpus is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import importer  # noqa: E402
import run_corpus  # noqa: E402

SKIP_STATUS = 77
WARNING = re.compile(r"^(?P<file>.*):(?P<line>\d+):(?P<column>\d+): warning: (?P<text>.*) \[-W(?P<name>[a-z-]+)\]$")
# What velprep-where appends, and the bwbasic messages that name a statement.
PLACE = re.compile(r"(?:ERROR in line |at line |Line )(\d+) \((.*?):(\d+)\)")
NUMBER_MENTION = re.compile(r"(?:ERROR in line |at line |Line )(\d+)")
# A target that velprep-import marked, and what stands in front of the marker.
MARKED = re.compile(r"XX[ \t]([A-Za-z_][A-Za-z0-9_]*)")
TWO_WORDS = re.compile(r"(?i)GO\s+(TO|SUB)\s*$")


def run(command, stdin=b"", cwd=None):
    done = subprocess.run(command, input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return done.stdout.decode("latin-1"), done.stderr.decode("latin-1"), done.returncode


def statement_of_line(line):
    """The statement velprep makes of one labelled input line under -R -W: the line behind
    its label."""
    return re.sub(r"^[A-Za-z_][A-Za-z0-9_]*:", "", line, count=1)


def read_map(text):
    lines = text.split("\n")
    header = lines[0].split("\t")
    if header[:2] != ["velprep-map", "1"] or len(header) != 3:
        raise ValueError(f"header {lines[0]!r}")
    entries = []
    for line in lines[1:]:
        if not line:
            continue
        number, input_line, labels = line.split("\t")
        entries.append((int(number), int(input_line), labels.split()))
    return header[2], entries


def check_map(map_text, labelled_name, labelled_lines, conversion):
    """None when every entry leads to its statement's input line, else what is wrong."""
    named, entries = read_map(map_text)
    if named != labelled_name:
        return f"the map names {named!r}, not {labelled_name!r}"
    if len(entries) != len(conversion.statements):
        return f"{len(entries)} map lines for {len(conversion.statements)} statements"
    start, step = conversion.numbering()
    for index, ((number, input_line, labels), statement) in enumerate(zip(entries, conversion.statements)):
        if number != start + step * index:
            return f"map line {index + 2}: number {number}, the output gives {start + step * index}"
        if not 1 <= input_line <= len(labelled_lines):
            return f"map line {index + 2}: input line {input_line} does not exist"
        held = statement_of_line(labelled_lines[input_line - 1])
        if held != statement.text:
            return (f"map line {index + 2}: statement {number} is {statement.text!r}, but input line "
                    f"{input_line} holds {held!r}")
        if labels != statement.labels:
            return f"map line {index + 2}: labels {labels}, the statement carries {statement.labels}"
    return None


def check_where(where, map_path, transcript, labelled_lines, conversion, cwd):
    """velprep-where on a bwbasic transcript; answers (problem or None, places checked)."""
    annotated, errors, status = run([where, map_path], transcript.encode("latin-1"), cwd)
    if status != 0 or errors:
        return f"velprep-where exit {status}, stderr {errors!r}", 0
    mentioned = [int(m.group(1)) for m in NUMBER_MENTION.finditer(transcript)]
    places = [(int(m.group(1)), int(m.group(3))) for m in PLACE.finditer(annotated)]
    if len(places) != len(mentioned):
        return f"{len(mentioned)} statement numbers in the transcript, {len(places)} annotated", 0
    start, step = conversion.numbering()
    for number, input_line in places:
        index = (number - start) // step
        held = statement_of_line(labelled_lines[input_line - 1])
        if held != conversion.statements[index].text:
            return (f"statement {number} ({conversion.statements[index].text!r}) was led to input line "
                    f"{input_line}, which holds {held!r}"), 0
    return None, len(places)


def check_labelled(name, corpus, velprep, where, bwbasic, scratch):
    with open(os.path.join(corpus, name), "rb") as f:
        original = f.read().decode("latin-1")
    try:
        conversion = importer.convert(original)
    except importer.ConversionRefused:
        return "skip", "not imported"
    base = os.path.join(scratch, name)
    os.makedirs(base)
    labelled_name = "labelled.bas"
    with open(os.path.join(base, labelled_name), "wb") as f:
        f.write(conversion.labelled_text.encode("latin-1"))
    labelled_lines = conversion.labelled_text.split("\n")

    options = conversion.velprep_options
    plain_console, plain_errors, plain_status = run([velprep, labelled_name, "plain.out", *options], cwd=base)
    if plain_errors:
        return "fail", f"a plain run writes on standard error: {plain_errors.splitlines()[0]}"
    console, errors, status = run([velprep, labelled_name, "extras.out", *options, "--warn", "--map=labelled.map",
                                   "--stats"], cwd=base)
    if status != plain_status or not console.startswith(plain_console):
        return "fail", f"console or status changed: {plain_console!r} {plain_status} -> {console!r} {status}"
    with open(os.path.join(base, "plain.out"), "rb") as f, open(os.path.join(base, "extras.out"), "rb") as g:
        produced = f.read()
        if produced != g.read():
            return "fail", "the output file changed with --warn --map --stats"
    for line in errors.splitlines():
        found = WARNING.match(line)
        if found and found.group("name") in ("unreplaced", "in-string", "in-name"):
            return "fail", f"warning on a program that converts: {line}"

    with open(os.path.join(base, "labelled.map"), encoding="latin-1") as f:
        problem = check_map(f.read(), labelled_name, labelled_lines, conversion)
    if problem:
        return "fail", f"map: {problem}"

    if bwbasic is None:
        return "pass", f"{len(conversion.statements)} map lines (no bwbasic: no transcript)"
    script_path = os.path.join(corpus, "inputs", os.path.splitext(name)[0] + ".txt")
    with open(script_path, "rb") as f:
        script = f.read()
    transcript, _, note = run_corpus.run_bwbasic(bwbasic, produced, script, os.path.join(base, "bwbasic"))
    if note:
        return "fail", f"bwbasic: {note}"
    problem, places = check_where(where, "labelled.map", run_corpus.unwrap(transcript), labelled_lines, conversion,
                                  base)
    if problem:
        return "fail", f"velprep-where: {problem}"
    return "pass", f"{len(conversion.statements)} map lines, {places} places in the bwbasic transcript"


def expected_renumbered_targets(original):
    """(input line, target) of every target that velprep -N1000 -I5 leaves unreplaced: the
    ones velprep-import marked with XX, but behind GO TO and GO SUB. None when velprep-import
    refuses the program."""
    try:
        conversion = importer.convert(original)
    except importer.ConversionRefused:
        return None
    expected = set()
    for index, statement in enumerate(conversion.statements, 1):
        for marked in MARKED.finditer(statement.text):
            label = marked.group(1)
            if label in conversion.label_lines and not TWO_WORDS.search(statement.text[:marked.start()]):
                expected.add((index, str(conversion.label_lines[label])))
    return expected


def check_renumbered(name, corpus, velprep, scratch):
    with open(os.path.join(corpus, name), "rb") as f:
        original = f.read().decode("latin-1")
    expected = expected_renumbered_targets(original)
    if expected is None:
        return "skip", "not imported"
    base = os.path.join(scratch, "numbered-" + name)
    os.makedirs(base)
    shutil.copy(os.path.join(corpus, name), os.path.join(base, "numbered.bas"))
    _, errors, _ = run([velprep, "numbered.bas", "out.bas", "-N1000", "-I5", "--warn"], cwd=base)
    lines = original.split("\n")
    got = set()
    for line in errors.splitlines():
        found = WARNING.match(line)
        if not found or found.group("name") != "unreplaced":
            continue
        number, column = int(found.group("line")), int(found.group("column"))
        target = re.match(r"\d+", lines[number - 1][column - 1:])
        if not target:
            return "fail", f"the warning does not point at a line number: {line}"
        got.add((number, target.group(0)))
    if got != expected:
        return "fail", (f"unreplaced warnings missing {sorted(expected - got)[:5]}, "
                        f"not expected {sorted(got - expected)[:5]}")
    return "pass", f"{len(expected)} targets keep their old numbers, each warned"


def listed_default_warnings(path):
    """{(program, warning): count} of the programs that tests/corpus lists, with a reason."""
    listed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            program, warning, count, reason = line.rstrip("\n").split(" ", 3)
            if not reason.strip():
                raise ValueError(f"{path}: {program} {warning} gives no reason")
            listed[(program, warning)] = int(count)
    return listed


def check_as_it_stands(name, corpus, velprep, scratch, listed):
    """A plain run of the numbered program: only the warnings listed, each as often."""
    base = os.path.join(scratch, "plain-" + name)
    os.makedirs(base)
    shutil.copy(os.path.join(corpus, name), os.path.join(base, "numbered.bas"))
    _, errors, _ = run([velprep, "numbered.bas", "out.bas"], cwd=base)
    got = {}
    for line in errors.splitlines():
        found = WARNING.match(line)
        if found:
            got[found.group("name")] = got.get(found.group("name"), 0) + 1
    expected = {warning: count for (program, warning), count in listed.items() if program == name}
    if got != expected:
        return "fail", f"default warnings {got}, tests/corpus/default_warnings.txt lists {expected}"
    return "pass", f"default warnings as listed: {expected or 'none'}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velprep", required=True)
    parser.add_argument("--where", required=True)
    parser.add_argument("--import", dest="import_binary", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--bwbasic", default=None)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.corpus, "inputs")):
        print(f"SKIP: corpus folder {args.corpus} not found")
        return SKIP_STATUS
    bwbasic = args.bwbasic or shutil.which("bwbasic")
    if not bwbasic:
        print("NOTE: bwbasic is not installed (Debian package bwbasic): no transcripts are led back")
    velprep, where = (os.path.abspath(p) for p in (args.velprep, args.where))
    importer.IMPORT = os.path.abspath(args.import_binary)
    bwbasic = os.path.abspath(bwbasic) if bwbasic else None
    names = args.names or sorted(n for n in os.listdir(args.corpus) if n.lower().endswith(".bas"))
    failed = 0
    converted = 0
    listed = listed_default_warnings(os.path.join(os.path.dirname(os.path.abspath(__file__)), "default_warnings.txt"))
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            checks = (("labelled", lambda: check_labelled(name, args.corpus, velprep, where, bwbasic, scratch)),
                      ("-N1000 -I5", lambda: check_renumbered(name, args.corpus, velprep, scratch)),
                      ("as it stands", lambda: check_as_it_stands(name, args.corpus, velprep, scratch, listed)))
            for title, check in checks:
                status, detail = check()
                if title == "labelled" and status == "pass":
                    converted += 1
                failed += status == "fail"
                print(f"{status.upper():4}  {name} {title}: {detail}")
    print(f"corpus extras: {converted} programs converted, {failed} failures")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
