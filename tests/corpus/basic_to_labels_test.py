#!/usr/bin/env python3
"""Checks the corpus converter and the transcript helpers on small programs whose labelled
form and velprep output are worked out by hand."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from basic_to_labels import ConversionRefused, convert  # noqa: E402
from run_corpus import map_line_mentions, unwrap  # noqa: E402


def lines(*texts):
    return "".join(text + "\n" for text in texts)


def crlf(*texts):
    return "".join(text + "\r\n" for text in texts)


class LabelledFormTest(unittest.TestCase):
    PROGRAM = lines(
        '10 PRINT "HI"',
        "20 IF X=1 THEN 50",
        "30 GOSUB 60:GOTO 10",
        "40 ON X GOTO 10,20, 50",
        "50 REM DONE",
        "60 RESTORE 10:RETURN",
    )

    def test_references_become_labels_and_markers(self):
        self.assertEqual(lines(
            'L10:\tPRINT "HI"',
            "L20:\tIF X=1 THEN XX L50",
            "\tGOSUB L60:GOTO L10",
            "\tON X GOTO L10,XX L20, XX L50",
            "L50:\tREM DONE",
            "L60:\tRESTORE XX L10:RETURN",
        ), convert(self.PROGRAM).labelled_text)

    def test_expected_output_with_both_numberings(self):
        conversion = convert(self.PROGRAM)
        # The REM line vanishes; its label names the statement after it. The marker's
        # blank stays, so a marker behind a blank leaves two.
        self.assertEqual(crlf(
            '100 PRINT "HI"',
            "110 IF X=1 THEN  140",
            "120 GOSUB 140:GOTO 100",
            "130 ON X GOTO 100, 110,  140",
            "140 RESTORE  100:RETURN",
        ), conversion.expected_output(100, 10))
        self.assertEqual(crlf(
            '1000 PRINT "HI"',
            "1005 IF X=1 THEN  1020",
            "1010 GOSUB 1020:GOTO 1000",
            "1015 ON X GOTO 1000, 1005,  1020",
            "1020 RESTORE  1000:RETURN",
        ), conversion.expected_output(1000, 5))
        self.assertEqual({1000: 10, 1005: 20, 1010: 30, 1015: 40, 1020: 60},
                         conversion.number_map(1000, 5))

    def test_written_against_neighbours(self):
        conversion = convert(lines("10 IF A THEN20ELSE 10", "20 GOTO10:goto 20"))
        self.assertEqual(lines("L10:\tIF A THEN XX L20 ELSE XX L10", "L20:\tGOTOL10:goto L20"),
                         conversion.labelled_text)
        self.assertEqual(crlf("100 IF A THEN  110 ELSE  100", "110 GOTO100:goto 110"),
                         conversion.expected_output(100, 10))

    def test_rem_compaction_and_word_colon(self):
        conversion = convert(lines(
            "\t10   PRINT:PRINT",
            "20 X = 1 :   REM  NOTE",
            '30 PRINT "A   B";  X',
            "40 DATA 1,  2 ,3",
            "50 Y=2",
        ))
        # An unlabelled statement starts with a tab, so PRINT: is not read as a label.
        self.assertTrue(conversion.labelled_text.startswith("\tPRINT:PRINT\n"))
        self.assertEqual(crlf("100 PRINT:PRINT", "110 X = 1 :", '120 PRINT "A   B"; X',
                              "130 DATA 1, 2 ,3", "140 Y=2"),
                         conversion.expected_output(100, 10))


class RefusalTest(unittest.TestCase):
    CASES = [
        # velprep would replace what follows these words
        (lines('10 PRINT "GOTO X"'), "GOTO"),
        (lines("10 GOTO 10:X=1:REM GOSUB 10"), "GOSUB"),
        (lines("10 GO TO 10"), "GO TO"),
        (lines('10 PRINT "XX"'), "XX"),
        (lines("10 MAXX=1"), "XX"),
        (lines("10 IF XX THEN 10"), "XX"),
        # REM tokens that start no remark, and white space that compaction changes
        (lines("10 DATA REM"), "REM"),
        (lines("10 DATA A  B"), "DATA"),
        (lines("10 DATA A\tB"), "DATA"),
        (lines('10 PRINT "A  '), "unclosed"),
        # line numbers that the program uses or names
        (lines("10 PRINT ERL"), "ERL"),
        (lines("10 GOTO 20"), "does not exist"),
        (lines("10 GOTO 20", "20 REM THE END"), "without a statement"),
        (lines("20 END", "10 PRINT"), "out of order"),
        (lines("10 END", "10 PRINT"), "twice"),
        (lines("PRINT"), "no line number"),
        # limits: 160 characters under either numbering, 600 statements
        (lines('10 PRINT "' + "A" * 148 + '"'), "161 characters"),
        ("".join(f"{n} PRINT\n" for n in range(1, 602)), "601 statements"),
    ]

    def test_refused(self):
        for source, reason in self.CASES:
            with self.subTest(source=source[:60]):
                with self.assertRaises(ConversionRefused) as refused:
                    convert(source)
                self.assertIn(reason, str(refused.exception))

    def test_every_reason_is_named(self):
        with self.assertRaises(ConversionRefused) as refused:
            convert(lines('10 PRINT "GOTO"', "20 DATA A  B", "30 GO TO 10", "40 PRINT ERL"))
        self.assertEqual(4, len(refused.exception.reasons), refused.exception.reasons)
        for number, reason in zip((10, 20, 30, 40), refused.exception.reasons):
            self.assertTrue(reason.startswith(f"line {number}: "), reason)
        self.assertEqual([], refused.exception.limits)

    def test_limits_kept_apart_from_reasons(self):
        # 200 statements of 154 characters: 90 numbered with three digits and 110 with four
        # by default, all with four from 1000; each line ends in a blank and CR LF.
        long_lines = "".join(f'{n} PRINT "' + "A" * 146 + '"\n' for n in range(1, 201))
        cases = [
            ("".join(f"{n} PRINT\n" for n in range(1, 602)), ["601 statements"]),
            (lines('10 PRINT "' + "A" * 149 + '"'), ["161 characters, numbered from 100",
                                                    "162 characters, numbered from 1000"]),
            (long_lines, ["32110 bytes of output, more than 30000, numbered from 100",
                          "32200 bytes of output, more than 30000, numbered from 1000"]),
        ]
        for source, wanted in cases:
            with self.subTest(source=source[:40]):
                with self.assertRaises(ConversionRefused) as refused:
                    convert(source)
                self.assertEqual([], refused.exception.reasons)
                self.assertEqual(len(wanted), len(refused.exception.limits), refused.exception.limits)
                for want, limit in zip(wanted, refused.exception.limits):
                    self.assertIn(want, limit)
                # The labelled form is still there, for velprep to be run on it.
                self.assertTrue(refused.exception.labelled_text.startswith("\tPRINT"))

    def test_unreadable_program_has_no_labelled_form(self):
        with self.assertRaises(ConversionRefused) as refused:
            convert(lines("10 PRINT", "PRINT"))
        self.assertIsNone(refused.exception.labelled_text)

    def test_just_within_the_limits(self):
        longest = '1000 PRINT "' + "A" * 147 + '"'
        self.assertEqual(160, len(longest))
        self.assertEqual(crlf(longest),
                         convert(lines('10 PRINT "' + "A" * 147 + '"')).expected_output(1000, 5))
        self.assertEqual(600, len(convert("".join(f"{n} PRINT\n" for n in range(1, 601)))
                                  .statements))


class TranscriptTest(unittest.TestCase):
    def test_unwrap_joins_lines_broken_after_79_characters(self):
        self.assertEqual("a" * 79 + "bc\nd\n", unwrap("a" * 79 + "\nbc\nd\n"))
        # A line of exactly 79 characters is followed by bwbasic's break and then its own end.
        self.assertEqual("a" * 79 + "\nd", unwrap("a" * 79 + "\n\nd"))
        self.assertEqual("a" * 78 + "\nb", unwrap("a" * 78 + "\nb"))
        self.assertEqual("a" * 158 + "b", unwrap("a" * 79 + "\n" + "a" * 79 + "\nb"))

    def test_line_mentions_are_mapped_back(self):
        numbers = {1425: 860, 1000: 10}
        self.assertEqual("ERROR in line 860: in bwb_exp(): incomplete expression.",
                         map_line_mentions("ERROR in line 1425: in bwb_exp(): incomplete expression.",
                                           numbers))
        self.assertEqual("Program interrupted at line 10\nLine 10 is not a DATA statement",
                         map_line_mentions("Program interrupted at line 1000\n"
                                           "Line 1000 is not a DATA statement", numbers))
        # The program's own text and numbers that name no statement stay as they are.
        self.assertEqual("Line 1000 OF 2 and ERROR in line 77",
                         map_line_mentions("Line 1000 OF 2 and ERROR in line 77", numbers))


if __name__ == "__main__":
    unittest.main()
