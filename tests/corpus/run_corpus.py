#!/usr/bin/env python3
"""The real-world corpus test: classic BASIC programs must run the same after velprep.

For every program of the corpus folder: put it into labelled form with velprep-import, run
velprep on it with the options velprep-import printed (then the same with -N1000 -I5),
check velprep's console and output file (byte for byte the original where velprep-import
promises it), run bwbasic on the original and on both outputs with the program's scripted
input, and compare what bwbasic prints. Then the original numbered as a sequence (velprep
-R -W -N10 -I10 --all-targets) must print the same under bwbasic, and imported again it
must come back byte for byte. bwbasic names statements by number in a few of its messages; those numbers
are mapped back to the original line numbers before the transcripts are compared, and its
79-column line breaks are undone first, since a longer number moves them.

A program that cannot be labelled faithfully is skipped when it is one of the known ones
below and velprep-import refuses it for the reason recorded there; any other refusal fails.

Every program must have its row in the corpus folder's README.md, which says where it comes
from and under which licence it ships.

With --import-option OPTION (given once for each option) velprep-import runs with those
options, --all-targets among them, and the printed velprep command carries what they need.

Usage: run_corpus.py --velprep PATH --import PATH --corpus DIR [--bwbasic PATH] [--keep DIR]
                     [--import-option OPTION ...] [NAME ...]
Exit status: 0 all programs passed or were skipped as known, 1 a program failed, the corpus
folder is missing or a program has no row in its README.md, 77 bwbasic is missing (the test
is skipped).
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import importer  # noqa: E402

SKIP_STATUS = 77
# Every program of the corpus runs in about a second at most; a run that takes longer is stuck
# (a loop that velprep's numbering broke, or bwbasic waiting for input that never comes).
BWBASIC_TIME_LIMIT = 10
VELPREP_TIME_LIMIT = 10
CONSOLE_WIDTH = 79
# Besides the numbering velprep-import printed, the same program numbered anew.
RENUMBERED = ("-N1000 -I5", 1000, 5)
DIFF_LINES = 40

# Programs that cannot be put into labelled form faithfully: why, and a pattern that one of
# the converter's reasons must match. The converter must refuse each of them by itself for
# that reason; they are reported as skipped.
KNOWN_UNFAITHFUL = {
    "superstartrek.bas": ("XXX inside strings: velprep takes every XX for its marker",
                          r"^44:34: XX in a string"),
    "orbit.bas": ("XXXXXXXXXXX inside strings (drawings)", r"XX in a string"),
    "P015.BAS": ("the word GOTO inside printed strings", r"^1:40: GOTO in a string"),
    "P088.BAS": ("the word GOTO inside printed strings", r"^1:35: GOTO in a string"),
}

# bwbasic's messages that name a statement by its number.
LINE_MENTION = re.compile(r"(ERROR in line |at line )(\d+)()|(Line )(\d+)( is not a DATA statement)")

# bwbasic's greeting, printed before the program runs, and its prompt.
BANNER_LINES = 4
PROMPT = "bwBASIC: "

EXPECTED_CONSOLE = "Reading File...\nWriting Output File...\nTotal Errors:  0\n"
ERROR_TOTAL = re.compile(r"^Total Errors:  (\d+)$", re.MULTILINE)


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


def printed_by_program(transcript):
    """What the transcript holds besides bwbasic's greeting and prompt."""
    body = "\n".join(transcript.split("\n")[BANNER_LINES:])
    return body.replace(PROMPT, "").strip()


def run_bounded(command, input_bytes, time_limit, cwd=None, env=None):
    """Runs the command with the input on its standard input. Returns (stdout, stderr,
    exit status), or None when it ran longer than the time limit; it is then killed with
    every process it started (bwbasic starts /bin/sh for lines that it cannot parse)."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        stdout, stderr = process.communicate(input_bytes, timeout=time_limit)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.communicate()
        return None
    return stdout, stderr, process.returncode


def run_bwbasic(bwbasic, program_text, input_bytes, workdir):
    """Runs bwbasic on the program in an empty folder, with a PATH that names no folder
    (it hands lines that it cannot parse to the shell). Returns (stdout, stderr, note)."""
    os.makedirs(workdir)
    program = os.path.join(workdir, "program.bas")
    with open(program, "wb") as f:
        f.write(program_text)
    env = {"PATH": os.path.join(workdir, "no-such-folder"), "HOME": workdir, "LC_ALL": "C"}
    done = run_bounded([bwbasic, "program.bas"], input_bytes, BWBASIC_TIME_LIMIT, workdir, env)
    if done is None:
        return None, None, f"bwbasic ran longer than {BWBASIC_TIME_LIMIT} s and was stopped"
    stdout, stderr, _ = done
    # Kept beside the run for a look when --keep is given; only the transcript counts.
    with open(os.path.join(workdir, "transcript.txt"), "wb") as f:
        f.write(stdout)
    return stdout.decode("latin-1"), stderr.decode("latin-1"), None


def run_velprep(velprep, labelled, output, options):
    """Returns (console, stderr, exit status) or a note when velprep did not finish."""
    done = run_bounded([velprep, labelled, output] + options, b"", VELPREP_TIME_LIMIT)
    if done is None:
        return None, None, None, f"ran longer than {VELPREP_TIME_LIMIT} s and was stopped"
    stdout, stderr, status = done
    return stdout.decode("latin-1"), stderr.decode("latin-1"), status, None


def difference(want, got, want_name, got_name):
    """Where two texts part, then a unified diff of them, cut to a readable length."""
    want_lines = want.split("\n")
    got_lines = got.split("\n")
    first = "no difference"
    for index in range(max(len(want_lines), len(got_lines))):
        w = want_lines[index] if index < len(want_lines) else "<end>"
        g = got_lines[index] if index < len(got_lines) else "<end>"
        if w != g:
            first = f"first at line {index + 1}: {want_name} {w!r}, {got_name} {g!r}"
            break
    diff = list(difflib.unified_diff(want_lines, got_lines, want_name, got_name, lineterm="", n=2))
    if len(diff) > DIFF_LINES:
        diff = diff[:DIFF_LINES] + [f"... ({len(diff) - DIFF_LINES} more diff lines)"]
    return first + "\n" + "\n".join(diff)


def compare_run(bwbasic, produced, script, number_map, want, want_err, workdir):
    """Runs velprep's output under bwbasic and compares it with the original's transcript
    `want` (already unwrapped) and standard error. `number_map` leads from velprep's statement
    numbers to the original line numbers. Returns None when both agree, else what differs."""
    got_out, got_err, note = run_bwbasic(bwbasic, produced, script, workdir)
    if note:
        return note
    got = map_line_mentions(unwrap(got_out), number_map)
    if got != want:
        return ("bwbasic prints differently (statement numbers in its messages mapped back), "
                + difference(want, got, "original", "velprep"))
    if got_err != want_err:
        return "bwbasic's standard error differs, " + difference(want_err, got_err, "original", "velprep")
    return None


def check_refused(name, refused, known):
    """The verdict on a program that velprep-import refused."""
    if name not in known:
        return "fail", "velprep-import refused it: " + "; ".join(refused.reasons)
    why, pattern = known[name]
    matching = [reason for reason in refused.reasons if re.search(pattern, reason)]
    if not matching:
        return "fail", (f"known not to be labelled faithfully ({why}), but velprep-import "
                        f"refused it for other reasons: {'; '.join(refused.reasons)}")
    return "skip", (f"cannot be labelled faithfully: {why} (velprep-import: {matching[0]}"
                    + (f", and {len(refused.reasons) - 1} more" if len(refused.reasons) > 1 else "") + ")")


def dos_lines(original):
    """The original's lines, each ended by CR LF as velprep ends them."""
    lines = original.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return b"".join(line.rstrip(b"\r") + b"\r\n" for line in lines)


def check_program(name, corpus, velprep, bwbasic, scratch, known=None, import_options=()):
    """Returns (status, detail) with status "pass", "skip" or "fail"."""
    known = KNOWN_UNFAITHFUL if known is None else known
    with open(os.path.join(corpus, name), "rb") as f:
        original = f.read()
    input_path = os.path.join(corpus, "inputs", os.path.splitext(name)[0] + ".txt")
    if not os.path.exists(input_path):
        return "fail", f"no scripted input {input_path}"
    with open(input_path, "rb") as f:
        script = f.read()

    base = os.path.join(scratch, name)
    os.makedirs(base)
    try:
        conversion = importer.convert(original.decode("latin-1"), import_options)
    except importer.ConversionRefused as refused:
        return check_refused(name, refused, known)
    if name in known:
        return "fail", f"velprep-import accepted it, but it cannot be labelled faithfully: {known[name][0]}"

    labelled = os.path.join(base, "labelled.bas")
    with open(labelled, "wb") as f:
        f.write(conversion.labelled_text.encode("latin-1"))

    want_out, want_err, note = run_bwbasic(bwbasic, original, script, os.path.join(base, "run-original"))
    if note:
        return "fail", f"original: {note}"
    want = unwrap(want_out)
    if not printed_by_program(want):
        return "fail", f"the original printed nothing under bwbasic: {want_out!r}"

    printed_start, printed_step = conversion.numbering()
    numberings = (("as printed: " + " ".join(conversion.velprep_options), printed_start, printed_step),
                  RENUMBERED)
    for title, start, step in numberings:
        options = conversion.options_with(start, step)
        output = os.path.join(base, f"velprep-{start}-{step}.bas")
        console, stderr, status, note = run_velprep(velprep, labelled, output, options)
        if note:
            return "fail", f"velprep {title}: {note}"
        if status != 0 or console != EXPECTED_CONSOLE or stderr:
            return "fail", (f"velprep {title}: exit {status}, console {console!r}, "
                            f"stderr {stderr!r}")
        with open(output, "rb") as f:
            produced = f.read()
        expected = conversion.expected_output(start, step).encode("latin-1")
        if start == printed_start and step == printed_step and conversion.byte_for_byte and produced != dos_lines(original):
            return "fail", ("velprep-import promised the original byte for byte, but velprep writes otherwise, "
                            + difference(dos_lines(original).decode("latin-1"), produced.decode("latin-1"),
                                         "original", "velprep"))
        if produced != expected:
            return "fail", (f"velprep {title}: the output file differs from the expected one, "
                            + difference(expected.decode("latin-1"), produced.decode("latin-1"),
                                         "expected", "velprep"))

        # The statement numbers velprep gave, read from its file, paired in order with the
        # original lines that the statements came from.
        numbers = [int(line.split(" ", 1)[0]) for line in produced.decode("latin-1").split("\r\n") if line]
        number_map = dict(zip(numbers, (s.source_number for s in conversion.statements)))

        mismatch = compare_run(bwbasic, produced, script, number_map, want, want_err,
                               os.path.join(base, f"run-{start}-{step}"))
        if mismatch:
            return "fail", f"velprep {title}: {mismatch}"

    sequence = check_sequence(velprep, bwbasic, original, script, conversion, want, want_err, base, import_options)
    if sequence:
        return "fail", sequence
    return "pass", (f"{len(conversion.statements)} statements, {len(conversion.label_lines)} labels, "
                    + ("byte for byte, " if conversion.byte_for_byte else "the same statements, ")
                    + f"{len(want.splitlines())} transcript lines")


def check_sequence(velprep, bwbasic, original, script, conversion, want, want_err, base, import_options):
    """The program numbered as a sequence: velprep -R -W -N10 -I10 --all-targets renumbers it,
    every target included, and it must print under bwbasic what the original prints. Imported
    again, it must come back byte for byte with the printed options, except for a list entry
    glued to its comma when the markers are written (the marker leaves a blank). Answers what
    went wrong, or None."""
    numbered = os.path.join(base, "sequence.bas")
    source = os.path.join(base, "original.bas")
    with open(source, "wb") as f:
        # Without the line end behind the last line, of which -W would make an empty statement.
        f.write(original.rstrip(b"\r\n"))
    console, stderr, status, note = run_velprep(velprep, source, numbered, ["-R", "-W", "-N10", "-I10", "--all-targets"])
    if note or status != 0 or console != EXPECTED_CONSOLE:
        return f"renumbered with -N10 -I10 --all-targets: exit {status}, console {console!r}, {note or stderr!r}"
    with open(numbered, "rb") as f:
        sequence = f.read()
    number_map = {10 + 10 * index: s.source_number for index, s in enumerate(conversion.statements)}
    mismatch = compare_run(bwbasic, sequence, script, number_map, want, want_err, os.path.join(base, "run-sequence"))
    if mismatch:
        return f"renumbered with -N10 -I10 --all-targets: {mismatch}"
    try:
        again = importer.convert(sequence.decode("latin-1"), import_options)
    except importer.ConversionRefused as refused:
        return "renumbered, velprep-import refused it: " + "; ".join(refused.reasons)
    glued = re.search(rb"(?i)GO *(TO|SUB)[^:\r\n]*,[0-9]", sequence) is not None
    if not again.byte_for_byte and ("--all-targets" in again.velprep_options or not glued):
        return "renumbered, velprep-import does not promise it byte for byte: " + " ".join(again.velprep_options)
    labelled = os.path.join(base, "sequence-labelled.bas")
    with open(labelled, "wb") as f:
        f.write(again.labelled_text.encode("latin-1"))
    back = os.path.join(base, "sequence-back.bas")
    console, stderr, status, note = run_velprep(velprep, labelled, back, again.velprep_options)
    if note or status != 0 or console != EXPECTED_CONSOLE:
        return f"renumbered and imported, velprep: exit {status}, console {console!r}, {note or stderr!r}"
    with open(back, "rb") as f:
        produced = f.read()
    if again.byte_for_byte and produced != sequence:
        return ("renumbered and imported, velprep does not give it back byte for byte, "
                + difference(sequence.decode("latin-1"), produced.decode("latin-1"), "renumbered", "velprep"))
    expected = again.expected_output(10, 10).encode("latin-1")
    if produced != expected:
        return ("renumbered and imported, velprep does not write what velprep-import promised, "
                + difference(expected.decode("latin-1"), produced.decode("latin-1"), "expected", "velprep"))
    return None


def run_all(names, corpus, velprep, bwbasic, scratch, jobs, known=None, import_options=()):
    """Checks the programs in parallel; returns {name: (status, detail)}."""
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        futures = {name: pool.submit(check_program, name, corpus, velprep, bwbasic, scratch, known, import_options)
                   for name in names}
        for name in names:
            try:
                results[name] = futures[name].result()
            except Exception as error:  # a fault of the harness itself counts as a failure
                results[name] = ("fail", f"{type(error).__name__}: {error}")
    return results


def report(names, results):
    """Prints one line per program, then the details of every failure; returns the counts."""
    counts = {"pass": 0, "fail": 0, "skip": 0}
    for name in names:
        status, detail = results[name]
        counts[status] += 1
        print(f"{status.upper():4}  {name}: {detail.splitlines()[0]}")
    for name in names:
        status, detail = results[name]
        if status == "fail" and "\n" in detail:
            print(f"---- {name}")
            print(detail)
    print(f"corpus: {counts['pass']} passed, {counts['fail']} failed, {counts['skip']} skipped")
    return counts


def programs_without_provenance(corpus, names):
    """The programs that have no row of their own (a line starting with | `NAME`) in the
    corpus folder's README.md."""
    try:
        with open(os.path.join(corpus, "README.md"), encoding="utf-8") as f:
            rows = {line.split("`")[1] for line in f if line.startswith("| `")}
    except FileNotFoundError:
        rows = set()
    return [name for name in names if name not in rows]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velprep", required=True)
    parser.add_argument("--import", dest="import_binary", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--bwbasic", default=None)
    parser.add_argument("--keep", default=None, help="folder to keep the converted files and runs in")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--import-option", dest="import_options", action="append", default=[],
                        help="an option of velprep-import, such as --all-targets")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    if not os.path.isdir(args.corpus) or not os.path.isdir(os.path.join(args.corpus, "inputs")):
        print(f"corpus folder {args.corpus} not found (it belongs to the project's tests)")
        return 1
    bwbasic = args.bwbasic or shutil.which("bwbasic")
    if not bwbasic or not os.access(bwbasic, os.X_OK):
        print("SKIP: bwbasic is not installed (Debian package bwbasic)")
        return SKIP_STATUS
    if not os.access(args.velprep, os.X_OK):
        print(f"velprep binary {args.velprep} not found")
        return 1
    velprep = os.path.abspath(args.velprep)
    bwbasic = os.path.abspath(bwbasic)
    importer.IMPORT = os.path.abspath(args.import_binary)

    names = args.names or sorted(n for n in os.listdir(args.corpus)
                                 if n.lower().endswith(".bas"))
    if not names:
        print(f"no programs in {args.corpus}")
        return 1
    unlisted = programs_without_provenance(args.corpus, names)
    if unlisted:
        print(f"{os.path.join(args.corpus, 'README.md')} gives no source and licence for: "
              + ", ".join(unlisted))
        return 1

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix="run-", dir=args.keep)
    else:
        scratch = tempfile.mkdtemp(prefix="velprep-corpus-")
    try:
        results = run_all(names, args.corpus, velprep, bwbasic, scratch, args.jobs,
                          import_options=tuple(args.import_options))
    finally:
        if args.keep is None:
            shutil.rmtree(scratch, ignore_errors=True)
    if args.keep:
        print(f"corpus: converted files and runs kept in {scratch}")
    counts = report(names, results)
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
