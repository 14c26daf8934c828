#!/usr/bin/env python3
"""Checks that the corpus test of the additions finds real faults: a map line that leads to
the wrong input line or carries the wrong labels, a velprep-where that points elsewhere or
leaves a number out, and a renumbered program whose warnings miss a target.

Usage: run_corpus_extras_test.py --velprep PATH --where PATH --import PATH [unittest options]
"""

import argparse
import os
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import importer  # noqa: E402
import run_corpus_extras as extras  # noqa: E402
from importer import convert  # noqa: E402

VELPREP = None
WHERE = None

PROGRAM = (
    '10 PRINT "START"\n'
    "20 GOSUB 50\n"
    "30 IF N=2 THEN 70\n"
    "40 N=N+1:GOTO 30\n"
    '50 PRINT "SUB":RETURN\n'
    "70 ON N GOTO 10, 40\n"
)


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.conversion = convert(PROGRAM)
        self.labelled_lines = self.conversion.labelled_text.split("\n")
        with open(os.path.join(self.dir.name, "labelled.bas"), "w") as f:
            f.write(self.conversion.labelled_text)

    def tearDown(self):
        self.dir.cleanup()

    def velprep_map(self):
        extras.run([VELPREP, "labelled.bas", "out.bas", *self.conversion.velprep_options, "--map=labelled.map"],
                   cwd=self.dir.name)
        with open(os.path.join(self.dir.name, "labelled.map")) as f:
            return f.read()


class MapCheck(Fixture):
    def test_the_real_map_passes(self):
        self.assertIsNone(extras.check_map(self.velprep_map(), "labelled.bas", self.labelled_lines, self.conversion))

    def test_faults_are_found(self):
        real = self.velprep_map()
        lines = real.split("\n")
        number, input_line, labels = lines[2].split("\t")
        faults = {
            "input line one off": lines[:2] + [f"{number}\t{int(input_line) + 1}\t{labels}"] + lines[3:],
            "labels lost": lines[:1] + [lines[1].rsplit("\t", 1)[0] + "\t"] + lines[2:],
            "a statement left out": lines[:2] + lines[3:],
            "another file named": ["velprep-map\t1\tother.bas"] + lines[1:],
        }
        for what, broken in faults.items():
            with self.subTest(what):
                self.assertIsNotNone(extras.check_map("\n".join(broken), "labelled.bas", self.labelled_lines,
                                                      self.conversion))


class WhereCheck(Fixture):
    def fake_where(self, name, script):
        """A stand-in for velprep-where, in a file of its own so that fakes do not overwrite each other."""
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script)
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def test_a_transcript_is_led_back(self):
        self.velprep_map()
        transcript = "SUB\nERROR in line 40: Divide by 0.\nProgram interrupted at line 20\n"
        problem, places = extras.check_where(WHERE, "labelled.map", transcript, self.labelled_lines,
                                             self.conversion, self.dir.name)
        self.assertIsNone(problem)
        self.assertEqual(2, places)

    def test_faults_are_found(self):
        self.velprep_map()
        transcript = "ERROR in line 40: Divide by 0.\n"
        fakes = {
            "the wrong line": self.fake_where("wrong-line",
                                              "echo 'ERROR in line 40 (labelled.bas:1): Divide by 0.'\n"),
            "no annotation": self.fake_where("no-annotation", "cat\n"),
            "a failing run": self.fake_where("failing", "cat; exit 1\n"),
        }
        for what, fake in fakes.items():
            with self.subTest(what):
                problem, _ = extras.check_where(fake, "labelled.map", transcript, self.labelled_lines,
                                                self.conversion, self.dir.name)
                self.assertIsNotNone(problem)


class CapturedTranscript(unittest.TestCase):
    """A transcript that bwbasic printed for flipflop.bas of the corpus, numbered by velprep
    from 100 in steps of 10 (kept in transcripts/, so this runs without bwbasic): velprep
    runs on the labelled program with that numbering."""

    def test_the_error_line_leads_to_its_statement(self):
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, "programs", "flipflop.bas"), encoding="latin-1") as f:
            conversion = convert(f.read())
        with open(os.path.join(here, "transcripts", "flipflop.bas.txt"), encoding="latin-1") as f:
            transcript = f.read()
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "labelled.bas"), "w", encoding="latin-1") as f:
                f.write(conversion.labelled_text)
            conversion.velprep_options = conversion.options_with(100, 10)
            extras.run([VELPREP, "labelled.bas", "out.bas", *conversion.velprep_options, "--map=labelled.map"],
                       cwd=folder)
            problem, places = extras.check_where(WHERE, "labelled.map", transcript,
                                                 conversion.labelled_text.split("\n"), conversion, folder)
            annotated, _, _ = extras.run([WHERE, "labelled.map"], transcript.encode("latin-1"), folder)
        self.assertIsNone(problem)
        self.assertEqual(1, places)  # "ERROR in line 700: FOR without NEXT"
        # velprep-import writes each statement on a line of its own, in order.
        line = (700 - 100) // 10 + 1
        self.assertIn(f"ERROR in line 700 (labelled.bas:{line}): FOR without NEXT", annotated)


class RenumberedTargets(unittest.TestCase):
    def test_the_targets_velprep_leaves(self):
        # Line 3's THEN target and the second target of line 6's ON list; GOTO and GOSUB
        # targets are replaced.
        self.assertEqual({(3, "70"), (6, "40")}, extras.expected_renumbered_targets(PROGRAM))


def main():
    global VELPREP, WHERE
    parser = argparse.ArgumentParser()
    parser.add_argument("--velprep", required=True)
    parser.add_argument("--where", required=True)
    parser.add_argument("--import", dest="import_binary", required=True)
    args, rest = parser.parse_known_args()
    VELPREP, WHERE = os.path.abspath(args.velprep), os.path.abspath(args.where)
    importer.IMPORT = os.path.abspath(args.import_binary)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
