#!/usr/bin/env python3
"""Checks that the corpus test finds real faults: a wrong velprep output file, a program
that bwbasic runs differently, a run that never ends, a refusal for an unexpected reason.
Runs small programs of its own through velprep and bwbasic.

Usage: run_corpus_test.py --velprep PATH --import PATH [--bwbasic PATH] [unittest options]
Exit status 77 when bwbasic is missing (the test is skipped).
"""

import argparse
import contextlib
import io
import os
import shutil
import stat
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import importer  # noqa: E402
import run_corpus  # noqa: E402
from importer import convert  # noqa: E402

VELPREP = None
BWBASIC = None

# Jumps forward and back, calls a subroutine and reads DATA after a RESTORE to a line.
PROGRAM = (
    '10 PRINT "START"\n'
    "20 GOSUB 80\n"
    "30 IF N=2 THEN 60\n"
    "40 N=N+1:PRINT \"ROUND\";N\n"
    "50 GOTO 30\n"
    "60 RESTORE 100:READ A:PRINT \"READ\";A\n"
    "70 END\n"
    "80 PRINT \"SUB\":RETURN\n"
    "90 DATA 1\n"
    "100 DATA 2\n"
)


def write_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)



def process_state(pid):
    """The state letter of process `pid` from /proc, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None

class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="velprep-corpus-test-")
        self.corpus = os.path.join(self.work, "corpus")
        os.makedirs(os.path.join(self.corpus, "inputs"))
        self.scratch = os.path.join(self.work, "scratch")
        os.makedirs(self.scratch)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def add_program(self, name, text, script=""):
        with open(os.path.join(self.corpus, name), "w", encoding="latin-1") as f:
            f.write(text)
        with open(os.path.join(self.corpus, "inputs", os.path.splitext(name)[0] + ".txt"), "w") as f:
            f.write(script)

    def check(self, name, velprep=None, known=None):
        return run_corpus.check_program(name, self.corpus, velprep or VELPREP, BWBASIC,
                                        self.scratch, known or {})

    def spoiling_velprep(self, sed_expression):
        """A velprep that runs the real one and then changes its output file."""
        path = os.path.join(self.work, "spoiling-velprep")
        write_executable(path, f'#!/bin/sh\n"{VELPREP}" "$@" || exit $?\nsed -i \'{sed_expression}\' "$2"\n')
        return path

    def test_program_passes_with_real_velprep(self):
        self.add_program("good.bas", PROGRAM)
        status, detail = self.check("good.bas")
        self.assertEqual("pass", status, detail)

    def test_wrong_output_file_fails_with_a_diff(self):
        self.add_program("good.bas", PROGRAM)
        status, detail = self.check("good.bas", self.spoiling_velprep("s/GOTO 30/GOTO 40/"))
        self.assertEqual("fail", status)
        self.assertIn("promised the original byte for byte", detail)
        self.assertIn("-50 GOTO 30", detail)
        self.assertIn("+50 GOTO 40", detail)

    def test_renumbered_output_is_checked_too(self):
        self.add_program("good.bas", PROGRAM)
        status, detail = self.check("good.bas", self.spoiling_velprep("s/GOTO 1010/GOTO 1015/"))
        self.assertEqual("fail", status)
        self.assertIn("velprep -N1000 -I5: the output file differs", detail)
        self.assertIn("+1020 GOTO 1015", detail)

    def test_velprep_console_and_status_are_checked(self):
        self.add_program("good.bas", PROGRAM)
        talkative = os.path.join(self.work, "talkative-velprep")
        write_executable(talkative, f'#!/bin/sh\n"{VELPREP}" "$@"\necho extra\n')
        failing = os.path.join(self.work, "failing-velprep")
        write_executable(failing, f'#!/bin/sh\n"{VELPREP}" "$@"\nexit 1\n')
        for velprep, shows in ((talkative, "extra"), (failing, "exit 1"), ("/bin/true", "console ''")):
            with self.subTest(velprep=velprep):
                shutil.rmtree(self.scratch)
                os.makedirs(self.scratch)
                status, detail = self.check("good.bas", velprep)
                self.assertEqual("fail", status)
                self.assertIn(shows, detail)

    def test_different_behaviour_fails_with_a_diff(self):
        conversion = convert(PROGRAM)
        original = run_corpus.run_bwbasic(BWBASIC, PROGRAM.encode(), b"",
                                          os.path.join(self.work, "original"))
        want, want_err = run_corpus.unwrap(original[0]), original[1]
        self.assertIn("ROUND 2\nREAD 2\n", want)
        self.assertTrue(conversion.byte_for_byte)
        right = conversion.expected_output(100, 10)
        numbers = conversion.number_map(100, 10)
        self.assertIsNone(run_corpus.compare_run(BWBASIC, right.encode(), b"", numbers, want,
                                                 want_err, os.path.join(self.work, "right")))
        cases = [
            # the loop jumps out after one round
            ("140 GOTO 120", "140 GOTO 150", ["-ROUND 2"]),
            # RESTORE to the DATA line before the right one
            ("RESTORE 190", "RESTORE 180", ["-READ 2", "+READ 1"]),
        ]
        for index, (before, after, shows) in enumerate(cases):
            with self.subTest(change=after):
                self.assertIn(before, right)
                wrong = right.replace(before, after).encode()
                mismatch = run_corpus.compare_run(BWBASIC, wrong, b"", numbers, want, want_err,
                                                  os.path.join(self.work, f"wrong-{index}"))
                self.assertIsNotNone(mismatch)
                self.assertIn("bwbasic prints differently", mismatch)
                self.assertIn("--- original\n+++ velprep", mismatch)
                for line in shows:
                    self.assertIn("\n" + line + "\n", mismatch + "\n")

    def test_error_messages_are_compared_by_original_line(self):
        # bwbasic names the failing statement by its number; velprep's numbers are mapped back.
        source = '10 PRINT "A"\n20 PRINT 1+\n'
        self.add_program("error.bas", source)
        status, detail = self.check("error.bas")
        self.assertEqual("pass", status, detail)
        conversion = convert(source)
        original = run_corpus.run_bwbasic(BWBASIC, source.encode(), b"", os.path.join(self.work, "o"))
        self.assertIn("line 20", original[0])
        # Mapped to the wrong original line, the same run no longer agrees.
        wrong_map = {110: 10, 100: 20}
        mismatch = run_corpus.compare_run(BWBASIC, conversion.expected_output(100, 10).encode(), b"",
                                          wrong_map, run_corpus.unwrap(original[0]), original[1],
                                          os.path.join(self.work, "r"))
        self.assertIsNotNone(mismatch)
        self.assertIn("line 10", mismatch)

    def test_endless_run_is_stopped(self):
        self.add_program("loop.bas", "10 PRINT \"A\"\n20 GOTO 20\n")
        saved = run_corpus.BWBASIC_TIME_LIMIT
        run_corpus.BWBASIC_TIME_LIMIT = 1
        try:
            status, detail = self.check("loop.bas")
        finally:
            run_corpus.BWBASIC_TIME_LIMIT = saved
        self.assertEqual("fail", status)
        self.assertIn("ran longer than 1 s", detail)

    def test_stopped_run_takes_its_children_along(self):
        # A child that keeps the output pipe open must not keep the harness waiting.
        pid_file = os.path.join(self.work, "child.pid")
        stuck = os.path.join(self.work, "stuck")
        write_executable(stuck, f"#!/bin/sh\nsleep 300 &\necho $! > {pid_file}\nwait\n")
        result = []
        runner = threading.Thread(target=lambda: result.append(run_corpus.run_bounded([stuck], b"", 1)),
                                  daemon=True)
        runner.start()
        # Far beyond the limit of 1 s: a harness that waits for the child hangs here.
        runner.join(120)
        self.assertFalse(runner.is_alive(), "the run was not stopped with its child")
        self.assertEqual([None], result)
        with open(pid_file) as f:
            child = int(f.read())
        # The kill is sent when the run stops, but the child ends when the system gets to
        # it: wait for that end (gone, or a zombie left to its new parent), long enough
        # for a loaded machine, instead of looking once.
        deadline = time.monotonic() + 60
        state = process_state(child)
        while state not in (None, "Z", "X") and time.monotonic() < deadline:
            time.sleep(0.05)
            state = process_state(child)
        self.assertIn(state, (None, "Z", "X"), f"process {child} still runs")

    def test_refusals(self):
        self.add_program("string.bas", '10 PRINT "GO TO GOTO"\n20 GOTO 10\n')
        self.add_program("fine.bas", "10 PRINT 1\n")
        self.add_program("long.bas", "".join(f"{n} PRINT {n}\n" for n in range(1, 602)))
        cases = [
            # the documented reason among velprep-import's: skipped, naming both
            ("string.bas", {"string.bas": ("GOTO in a string", r"^1:17: GOTO in a string")},
             "skip", "GOTO in a string (velprep-import: 1:17: GOTO in a string"),
            # refused for a reason other than the documented one
            ("string.bas", {"string.bas": ("GOTO in a string", r"^2:")},
             "fail", "refused it for other reasons"),
            # refused although not known to be unfaithful
            ("string.bas", {}, "fail", "velprep-import refused it: 1:17: GOTO in a string"),
            # known to be unfaithful, but velprep-import accepts it
            ("fine.bas", {"fine.bas": ("why", r".")}, "fail", "velprep-import accepted it"),
            # beyond the limits: refused with the limit
            ("long.bas", {}, "fail", "601 statements, and velprep writes at most 600"),
        ]
        for name, known, status, detail in cases:
            with self.subTest(name=name, known=known):
                shutil.rmtree(self.scratch)
                os.makedirs(self.scratch)
                got_status, got_detail = run_corpus.check_program(
                    name, self.corpus, VELPREP, BWBASIC, self.scratch, known)
                self.assertEqual(status, got_status, got_detail)
                self.assertIn(detail, got_detail)

    def test_report_shows_the_details_of_failures(self):
        results = {"a.bas": ("pass", "1 statements"),
                   "b.bas": ("fail", "velprep default: differs, first at line 2\n--- original\n+++ velprep"),
                   "c.bas": ("skip", "cannot be labelled faithfully: why")}
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            counts = run_corpus.report(["a.bas", "b.bas", "c.bas"], results)
        self.assertEqual({"pass": 1, "fail": 1, "skip": 1}, counts)
        self.assertEqual("PASS  a.bas: 1 statements\n"
                         "FAIL  b.bas: velprep default: differs, first at line 2\n"
                         "SKIP  c.bas: cannot be labelled faithfully: why\n"
                         "---- b.bas\n"
                         "velprep default: differs, first at line 2\n--- original\n+++ velprep\n"
                         "corpus: 1 passed, 1 failed, 1 skipped\n", printed.getvalue())

    def test_programs_without_a_row_in_the_readme(self):
        names = ["war.bas", "P022.BAS", "new.bas"]
        cases = [
            # no README at all: nothing is accounted for
            (None, ["war.bas", "P022.BAS", "new.bas"]),
            # a row of each table counts; a file only named in the text does not
            ("| `war.bas` | games `94_War/war.bas` |\n| `P022.BAS` | bas55 |\nsee `new.bas`\n",
             ["new.bas"]),
            # the name must match exactly, letter case included
            ("| `WAR.BAS` | x |\n| `P022.BAS` | x |\n| `new.bas` | x |\n", ["war.bas"]),
        ]
        readme = os.path.join(self.corpus, "README.md")
        for text, want in cases:
            with self.subTest(text=text):
                if text is None:
                    with contextlib.suppress(FileNotFoundError):
                        os.remove(readme)
                else:
                    with open(readme, "w", encoding="utf-8") as f:
                        f.write(text)
                self.assertEqual(want, run_corpus.programs_without_provenance(self.corpus, names))


def main():
    global VELPREP, BWBASIC
    parser = argparse.ArgumentParser()
    parser.add_argument("--velprep", required=True)
    parser.add_argument("--import", dest="import_binary", required=True)
    parser.add_argument("--bwbasic", default=None)
    args, rest = parser.parse_known_args()
    BWBASIC = args.bwbasic or shutil.which("bwbasic")
    if not BWBASIC:
        print("SKIP: bwbasic is not installed (Debian package bwbasic)")
        return run_corpus.SKIP_STATUS
    VELPREP = os.path.abspath(args.velprep)
    importer.IMPORT = os.path.abspath(args.import_binary)
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
