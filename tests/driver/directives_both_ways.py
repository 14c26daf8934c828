#!/usr/bin/env python3
"""Reading directives changes nothing for a program that has none: every example program
and every corpus program (the numbered original, and its labelled form from velprep-import
where it gives one) is run by velprep with each set of options below, once as it stands and
once with --directives, and both runs must give the same console, standard error, exit
status, output file and map, byte for byte.

usage: directives_both_ways.py VELPREP VELPREP_IMPORT EXAMPLES_DIR CORPUS_DIR
Exit status 0 when every program gave the same both ways, 1 otherwise.
"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus"))
import importer  # noqa: E402

OPTION_SETS = [[], ["-R"], ["-W"], ["-R", "-W", "-N1000", "-I5"], ["--warn"], ["--all-targets", "--stats"]]


def run(velprep, work, program, options):
    out = os.path.join(work, "out.bas")
    map_file = os.path.join(work, "map.txt")
    for name in (out, map_file):
        if os.path.exists(name):
            os.remove(name)
    done = subprocess.run([velprep, program, out, "--map=" + map_file, *options], capture_output=True,
                          cwd=work, timeout=60)
    files = []
    for name in (out, map_file):
        with open(name, "rb") as f:
            files.append(f.read())
    return done.returncode, done.stdout, done.stderr, files[0], files[1]


def main():
    velprep, importer.IMPORT, examples, corpus = sys.argv[1:5]
    programs = []
    for path in sorted(glob.glob(os.path.join(examples, "*.bas"))):
        with open(path, "rb") as f:
            programs.append((os.path.basename(path), f.read()))
    for path in sorted(glob.glob(os.path.join(corpus, "*"))):
        if not path.lower().endswith(".bas"):
            continue
        with open(path, "rb") as f:
            original = f.read()
        programs.append((os.path.basename(path), original))
        try:
            labelled = importer.convert(original.decode("latin-1")).labelled_text
            programs.append((os.path.basename(path) + " labelled", labelled.encode("latin-1")))
        except importer.ConversionRefused:
            pass
    failures = 0
    runs = 0
    with tempfile.TemporaryDirectory(prefix="velprep-both-ways-") as work:
        program = os.path.join(work, "program.bas")
        for name, text in programs:
            with open(program, "wb") as f:
                f.write(text)
            for options in OPTION_SETS:
                plain = run(velprep, work, program, options)
                directives = run(velprep, work, program, options + ["--directives"])
                runs += 1
                if plain != directives:
                    failures += 1
                    parts = ["exit status", "console", "standard error", "output", "map"]
                    differ = [part for part, a, b in zip(parts, plain, directives) if a != b]
                    print(f"{name} {' '.join(options)}: {', '.join(differ)} differ with --directives")
    if runs < len(OPTION_SETS) * 2:
        print("too few programs found")
        return 1
    print(f"{len(programs)} programs, {runs} option sets each both ways, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
