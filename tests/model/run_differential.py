#!/usr/bin/env python3
"""Runs velprep and the model on random sources and compares them.

usage: run_differential.py VELPREP_BINARY [FIRST_SEED [COUNT [JOBS]]]

For every seed it compares the console text, the output file bytes (for
scrambled output: size, layout, key and decoded text) and the exit status.
On the first mismatch it prints the seed, the input and a diff, and exits 1.
"""

import difflib
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import velprep_model  # noqa: E402


def case_args(seed):
    data, opts, kind = generate.generate(seed)
    if kind == "few":
        args = [b"in.bas"][: seed % 2]
    elif kind == "missing":
        args = [b"missing.bas", b"out.bas"] + opts
    elif kind == "badout":
        args = [b"in.bas", b"nodir/out.bas"] + opts
    elif kind == "bothbad":
        args = [b"missing.bas", b"nodir/out.bas"] + opts
    elif kind == "dirin":
        args = [b"adir", b"out.bas"] + opts
    elif kind == "same":
        args = [b"in.bas", [b"in.bas", b"./in.bas", b"link.bas"][seed % 3]] + opts
    else:
        args = [b"in.bas", b"out.bas"] + opts
    return data, args, kind


def describe(seed, data, args, what, expected, actual):
    lines = ["seed %d: %s differs" % (seed, what),
             "args: %r" % (args,),
             "input: %r" % (data,)]
    if isinstance(expected, bytes):
        e = expected.decode("latin-1").splitlines(keepends=True)
        a = actual.decode("latin-1").splitlines(keepends=True)
    elif isinstance(expected, str):
        e = expected.splitlines(keepends=True)
        a = actual.splitlines(keepends=True)
    else:
        e, a = [repr(expected) + "\n"], [repr(actual) + "\n"]
    for d in difflib.unified_diff(e, a, "model", "velprep", lineterm=""):
        lines.append(repr(d))
    return "\n".join(lines)


DEFAULT_WARNING = re.compile(
    rb"^[^\n]*:\d+:\d+: warning: [^\n]* \[-W(?:unreplaced|in-string|in-name|in-remark|go-to)\]\n"
    rb"(?: *\d* \| [^\n]*\n)*", re.M)


def check(binary, seed, chain_box):
    data, args, kind = case_args(seed)
    with tempfile.TemporaryDirectory(prefix="velprep-model-") as tmp:
        files = {}
        if kind not in ("missing", "bothbad") and args:
            with open(os.path.join(tmp, "in.bas"), "wb") as f:
                f.write(data)
            files[b"in.bas"] = data
        os.mkdir(os.path.join(tmp, "adir"))
        os.symlink("in.bas", os.path.join(tmp, "link.bas"))
        model = velprep_model.run_model(args, files, unwritable={b"nodir/out.bas"},
                                        aliases={b"in.bas": {b"in.bas", b"./in.bas", b"link.bas"}})
        proc = subprocess.run([binary] + args, cwd=tmp, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        console = proc.stdout.decode("latin-1")
        # The warnings on the options come first, exactly as the model gives them.
        warned = model["option_warnings"].encode("latin-1")
        if not proc.stderr.startswith(warned):
            return describe(seed, data, args, "warnings on the options", warned, proc.stderr)
        proc.stderr = proc.stderr[len(warned):]
        # The model has no warnings: the ones velprep gives by default, each with its
        # source line and caret, are taken out; nothing else may differ.
        stderr = DEFAULT_WARNING.sub(b"", proc.stderr)
        # Standard error holds nothing but, when the usage text is shown, one line
        # saying what was wrong with the command line, or a line with the system's
        # reason for each file that could not be opened or created; a scrambled run
        # gives exactly the model's lines on what the target loses.
        if model["errors"]:
            errors_allowed = stderr == model["errors"].encode("latin-1")
        elif model["console"] == velprep_model.USAGE and args:
            errors_allowed = re.fullmatch(rb"velprep: [^\n]*\n", stderr)
        else:
            failed = model["console"].count(": Could not be opened!\n") + model["console"].count(": Could not be created!\n")
            errors_allowed = re.fullmatch(rb"(velprep: [^\n]*\n){%d}" % failed, stderr)
        if (stderr or model["errors"]) and not errors_allowed:
            return describe(seed, data, args, "standard error", b"", stderr)
        if files:
            with open(os.path.join(tmp, "in.bas"), "rb") as f:
                after = f.read()
            if after != data:
                return describe(seed, data, args, "input file after the run", data, after)
        if console != model["console"]:
            return describe(seed, data, args, "console", model["console"], console)
        if proc.returncode != model["status"]:
            return describe(seed, data, args, "exit status", model["status"], proc.returncode)
        out_path = os.path.join(tmp, "out.bas")
        exists = os.path.exists(out_path)
        if model["output"] is None and not model["scramble"]:
            if exists:
                return describe(seed, data, args, "output existence", "none", "created")
            return None
        if not exists:
            return describe(seed, data, args, "output existence", "created", "none")
        with open(out_path, "rb") as f:
            out = f.read()
        if model["scramble"]:
            problems, chain = velprep_model.check_scrambled(model["blocks"], out, chain_box[0])
            if chain is not None and chain_box[0] is None:
                chain_box[0] = chain
            if problems:
                return describe(seed, data, args, "scrambled output", "\n".join(problems) + "\n",
                                repr(out[:400]) + "\n")
            return None
        if out != model["output"]:
            return describe(seed, data, args, "output file", model["output"], out)
    return None


def check_seed(binary, seed):
    """One seed in a worker process: answers (report or None, chain byte)."""
    box = [None]
    return check(binary, seed, box), box[0]


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(argv[1])
    first = int(argv[2]) if len(argv) > 2 else 0
    count = int(argv[3]) if len(argv) > 3 else 500
    jobs = int(argv[4]) if len(argv) > 4 else (os.cpu_count() or 2)
    keep_going = os.environ.get("VELPREP_MODEL_KEEP_GOING") == "1"
    chains = set()
    failures = 0
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        seeds = range(first, first + count)
        for report, chain in pool.map(check_seed, [binary] * count, seeds, chunksize=8):
            if chain is not None:
                chains.add(chain)
            if report:
                failures += 1
                print(report)
                print()
                if not keep_going:
                    pool.shutdown(cancel_futures=True)
                    return 1
    if len(chains) > 1:
        print("scrambled files start from different chain bytes: %r" % sorted(chains))
        failures += 1
    print("%d seeds from %d: %d mismatches" % (count, first, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
