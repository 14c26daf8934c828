#!/usr/bin/env python3
"""The real-world corpus test: classic BASIC programs must run the same after velprep.

For every program of the corpus folder: convert it into labelled form, run velprep on it
(default options, then -N1000 -I5), check velprep's console and output file, run bwbasic
on the original and on both outputs with the program's scripted input, and compare what
bwbasic prints. bwbasic names statements by number in a few of its messages; those numbers
are mapped back to the original line numbers before the transcripts are compared, and its
79-column line breaks are undone first, since a longer number moves them.

Usage: run_corpus.py --velprep PATH --corpus DIR [--bwbasic PATH] [--keep DIR] [NAME ...]
Exit status: 0 all programs passed or were skipped as known, 1 a program failed,
77 the corpus or bwbasic is missing (the test is skipped).
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import basic_to_labels  # noqa: E402

SKIP_STATUS = 77
BWBASIC_TIME_LIMIT = 30
VELPREP_TIME_LIMIT = 30
CONSOLE_WIDTH = 79
NUMBERINGS = (("default", [], 100, 10), ("-N1000 -I5", ["-N1000", "-I5"], 1000, 5))

# Programs that cannot be put into labelled form faithfully, and why. The converter must
# refuse each of them by itself; they are reported as skipped.
KNOWN_UNFAITHFUL = {
    "superstartrek.bas": "XXX inside strings: velprep takes every XX for its marker",
    "orbit.bas": "XXXXXXXXXXX inside strings (drawings)",
    "P015.BAS": "the word GOTO inside printed strings",
    "P088.BAS": "the word GOTO inside printed strings",
    "P093.BAS": "an unquoted DATA item with three blanks inside, which compaction shortens",
    "on.bas": "the word GOTO inside a printed string",
    "onerr.bas": "ERL: the program computes with its own line numbers",
}

# bwbasic's messages that name a statement by its number.
LINE_MENTION = re.compile(r"(ERROR in line |at line )(\d+)()|(Line )(\d+)( is not a DATA statement)")

EXPECTED_CONSOLE = "Reading File...\nWriting Output File...\nTotal Errors:  0\n"


def unwrap(transcript):
    """Undoes bwbasic's console breaks: it ends a line after its 79th character."""
    lines = transcript.split("\n")
    joined = []
    carry = ""
    for line in lines:
        if len(line) == CONSOLE_WIDTH:
            carry += line
            continue
        joined.append(carry + line)
        carry = ""
    if carry:
        joined.append(carry)
    return "\n".join(joined)


def map_line_mentions(transcript, number_map):
    def back(match):
        prefix, digits, suffix = (match.group(1, 2, 3) if match.group(2) is not None
                                  else match.group(4, 5, 6))
        # A number that names no statement of velprep's output is left as it stands.
        return prefix + str(number_map.get(int(digits), digits)) + suffix
    return LINE_MENTION.sub(back, transcript)


def run_bwbasic(bwbasic, program_text, input_bytes, workdir):
    """Runs bwbasic on the program in an empty folder, with a PATH that names no folder
    (it hands lines that it cannot parse to the shell). Returns (stdout, stderr, note)."""
    os.makedirs(workdir)
    program = os.path.join(workdir, "program.bas")
    with open(program, "wb") as f:
        f.write(program_text)
    env = {"PATH": os.path.join(workdir, "no-such-folder"), "HOME": workdir, "LC_ALL": "C"}
    try:
        done = subprocess.run([bwbasic, "program.bas"], cwd=workdir, env=env, input=input_bytes,
                              capture_output=True, timeout=BWBASIC_TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return None, None, f"bwbasic ran longer than {BWBASIC_TIME_LIMIT} s"
    # Kept beside the run for a look when --keep is given; only the transcript counts.
    with open(os.path.join(workdir, "transcript.txt"), "wb") as f:
        f.write(done.stdout)
    return done.stdout.decode("latin-1"), done.stderr.decode("latin-1"), None


def first_difference(want, got):
    want_lines = want.split("\n")
    got_lines = got.split("\n")
    for index in range(max(len(want_lines), len(got_lines))):
        w = want_lines[index] if index < len(want_lines) else "<end>"
        g = got_lines[index] if index < len(got_lines) else "<end>"
        if w != g:
            return f"line {index + 1}: original {w!r}, velprep {g!r}"
    return "no difference"


def check_program(name, corpus, velprep, bwbasic, scratch):
    """Returns (status, detail) with status "pass", "skip" or "fail"."""
    with open(os.path.join(corpus, name), "rb") as f:
        original = f.read()
    input_path = os.path.join(corpus, "inputs", os.path.splitext(name)[0] + ".txt")
    with open(input_path, "rb") as f:
        script = f.read()

    try:
        conversion = basic_to_labels.convert(original.decode("latin-1"))
    except basic_to_labels.ConversionRefused as refused:
        if name in KNOWN_UNFAITHFUL:
            return "skip", f"cannot be labelled faithfully ({KNOWN_UNFAITHFUL[name]}); converter: {refused}"
        return "fail", f"the converter refused it: {refused}"
    if name in KNOWN_UNFAITHFUL:
        return "fail", f"the converter accepted it, but it cannot be labelled faithfully: {KNOWN_UNFAITHFUL[name]}"

    base = os.path.join(scratch, name)
    os.makedirs(base)
    labelled = os.path.join(base, "labelled.bas")
    with open(labelled, "wb") as f:
        f.write(conversion.labelled_text.encode("latin-1"))

    want_out, want_err, note = run_bwbasic(bwbasic, original, script, os.path.join(base, "run-original"))
    if note:
        return "fail", f"original: {note}"
    want = unwrap(want_out)

    for title, options, start, step in NUMBERINGS:
        output = os.path.join(base, f"velprep-{start}.bas")
        try:
            done = subprocess.run([velprep, labelled, output] + options, capture_output=True,
                                  timeout=VELPREP_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return "fail", f"velprep {title}: ran longer than {VELPREP_TIME_LIMIT} s"
        console = done.stdout.decode("latin-1")
        if done.returncode != 0 or console != EXPECTED_CONSOLE or done.stderr:
            return "fail", (f"velprep {title}: exit {done.returncode}, console {console!r}, "
                            f"stderr {done.stderr.decode('latin-1')!r}")
        with open(output, "rb") as f:
            produced = f.read()
        expected = conversion.expected_output(start, step).encode("latin-1")
        if produced != expected:
            return "fail", (f"velprep {title}: output file differs from the expected one: "
                            f"{first_difference(expected.decode('latin-1'), produced.decode('latin-1'))}")

        # The statement numbers velprep gave, read from its file, paired in order with the
        # original lines that the statements came from.
        numbers = [int(line.split(" ", 1)[0]) for line in produced.decode("latin-1").split("\r\n") if line]
        number_map = dict(zip(numbers, (s.source_number for s in conversion.statements)))

        got_out, got_err, note = run_bwbasic(bwbasic, produced, script,
                                             os.path.join(base, f"run-{start}"))
        if note:
            return "fail", f"velprep {title}: {note}"
        got = map_line_mentions(unwrap(got_out), number_map)
        if got != want:
            return "fail", f"velprep {title}: bwbasic prints differently, {first_difference(want, got)}"
        if got_err != want_err:
            return "fail", f"velprep {title}: bwbasic's standard error differs: {want_err!r} / {got_err!r}"
    return "pass", f"{len(conversion.statements)} statements, {len(conversion.label_lines)} labels"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velprep", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--bwbasic", default=None)
    parser.add_argument("--keep", default=None, help="folder to keep the converted files and runs in")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if not os.path.isdir(args.corpus) or not os.path.isdir(os.path.join(args.corpus, "inputs")):
        print(f"SKIP: corpus folder {args.corpus} not found")
        return SKIP_STATUS
    bwbasic = args.bwbasic or shutil.which("bwbasic")
    if not bwbasic or not os.access(bwbasic, os.X_OK):
        print("SKIP: bwbasic is not installed (Debian package bwbasic)")
        return SKIP_STATUS
    if not os.access(args.velprep, os.X_OK):
        print(f"velprep binary {args.velprep} not found")
        return 1
    velprep = os.path.abspath(args.velprep)
    bwbasic = os.path.abspath(bwbasic)

    names = args.names or sorted(n for n in os.listdir(args.corpus)
                                 if n.lower().endswith(".bas"))
    if not names:
        print(f"no programs in {args.corpus}")
        return 1

    scratch = args.keep or tempfile.mkdtemp(prefix="velprep-corpus-")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {name: pool.submit(check_program, name, args.corpus, velprep, bwbasic, scratch)
                       for name in names}
            results = {}
            for name in names:
                try:
                    results[name] = futures[name].result()
                except Exception as error:  # a fault of the harness itself counts as a failure
                    results[name] = ("fail", f"{type(error).__name__}: {error}")
    finally:
        if args.keep is None:
            shutil.rmtree(scratch, ignore_errors=True)

    counts = {"pass": 0, "fail": 0, "skip": 0}
    for name in names:
        status, detail = results[name]
        counts[status] += 1
        print(f"{status.upper():4}  {name}: {detail}")
    print(f"corpus: {counts['pass']} passed, {counts['fail']} failed, {counts['skip']} skipped")
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
