#!/usr/bin/env python3
"""The fault table: runs velprep and velprep-unscramble under strace and makes every
call of the kinds below fail in turn, one call per run, with each error that call can
give (EPIPE on a write is a console or an output pipe whose reader went away). Every run must end in one of two ways:

- exactly as the run without a fault: the same console, standard error, exit status
  and output bytes (a scrambled output is compared after decoding, since its key
  changes with the clock);
- exit status 2 with a line on standard error, the previous output byte for byte as it
  was and no temporary file left in the folder. A run with --map keeps its previous map
  byte for byte too; when the line names the map, the output is the whole new one, which
  takes the old one's place even when its map cannot.

The input never changes, and no run ends by a signal. Last, an output that is a link is
turned to the input while velprep is held at the call that makes its output file: the
input must come through whole; and a run with --map that gets SIGINT while it writes its
map must end by the signal with the previous output and map as they were and no temporary
file left.

Calls made before the program's own first call (the dynamic loader opening and reading
shared libraries) are left out: a failure there is the loader's to report. A program
that does not make that first call has all of its calls counted.

usage: fault_table.py VELPREP VELPREP_UNSCRAMBLE
Exit status 0 when every run passed, 1 when one failed, 77 when strace is missing.
"""
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The errors each kind of call is made to fail with.
ERRORS = {
    "read": ["EIO", "EINTR", "ENOMEM"],
    "write": ["EIO", "ENOSPC", "EINTR", "EPIPE"],
    "close": ["EIO", "EINTR"],
    "openat": ["EIO", "ENOSPC", "EINTR", "ENOMEM"],
    "newfstatat": ["EIO", "ENOMEM"],
    "fstat": ["EIO", "ENOMEM"],
    "lseek": ["EIO"],
    # Replacing the output: the temporary file's permission bits, and its rename.
    "fchmod": ["EIO", "EPERM"],
    "rename": ["EIO", "ENOSPC", "EXDEV"],
}
# The first call the programs make in main: the check that descriptor 0 is open.
FIRST_OWN_CALL = re.compile(r"^fcntl\(0, F_GETFD")
OLD_OUTPUT = b"OLD OUTPUT\r\n"
OLD_MAP = b"OLD MAP\n"
MAP = "out.map"


def small_program():
    return b"START: PRINT \"HI\"\n  GOSUB SHOW : GOTO START  REM again\nSHOW: PRINT X\nRETURN\n"


def large_program():
    # About 2 MB in and out: 500 statements of 4000 characters, each jumping to another.
    lines = []
    for i in range(500):
        lines.append(b"L%d: PRINT \"%s\": GOTO L%d" % (i, b"A" * 4000, (i * 7) % 500))
    return b"\n".join(lines) + b"\n"


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def traced(argv, cwd, strace_options):
    """Runs argv under strace with the options given; answers the run and the lines of its trace."""
    trace = os.path.join(cwd, "trace")
    result = run(["strace", "-o", trace] + strace_options + argv, cwd)
    with open(trace) as f:
        lines = f.read().splitlines()
    os.remove(trace)
    return result, lines


def read_file(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def write_file(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


class Scenario:
    """One command line on one input, with what its run without a fault gives."""

    def __init__(self, name, program, args, inputs, scrambled, unscramble):
        self.name = name
        self.program = program
        self.args = args
        self.mapped = "--map=" + MAP in args
        self.inputs = inputs  # file name -> bytes, written before every run
        self.scrambled = scrambled
        self.unscramble = unscramble

    def prepare(self, folder):
        for name, data in self.inputs.items():
            write_file(folder, name, data)
        write_file(folder, "out.bas", OLD_OUTPUT)
        if self.mapped:
            write_file(folder, MAP, OLD_MAP)

    def map_of(self, folder):
        if not self.mapped:
            return None
        return read_file(folder, MAP)

    def output_of(self, folder):
        """The output bytes, decoded when they are scrambled."""
        if not self.scrambled:
            return read_file(folder, "out.bas")
        result = run([self.unscramble, "out.bas", "plain.bas"], folder)
        if result.returncode != 0:
            return b"<not decodable: " + result.stdout + result.stderr + b">"
        plain = read_file(folder, "plain.bas")
        os.remove(os.path.join(folder, "plain.bas"))
        return plain

    def baseline(self, kinds):
        """Runs once without a fault; answers the result and, per kind, the indexes of
        the calls the program itself makes."""
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            self.prepare(folder)
            result, lines = traced([self.program] + self.args, folder,
                                   ["-e", "trace=" + ",".join(list(kinds) + ["fcntl"])])
            own = not any(FIRST_OWN_CALL.match(line) for line in lines)
            counts = {kind: 0 for kind in kinds}
            first_own = {kind: None for kind in kinds}
            for line in lines:
                if FIRST_OWN_CALL.match(line):
                    own = True
                name = line.split("(", 1)[0]
                if name in counts:
                    counts[name] += 1
                    if own and first_own[name] is None:
                        first_own[name] = counts[name]
            self.want = (result.stdout, result.stderr, result.returncode, self.output_of(folder),
                         self.map_of(folder))
            self.folder_after = sorted(os.listdir(folder))
        calls = {}
        for kind in kinds:
            if first_own[kind] is not None:
                calls[kind] = list(range(first_own[kind], counts[kind] + 1))
        return calls

    def check(self, kind, index, error):
        """One run with call `index` of `kind` failing with `error`; answers a problem or None."""
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            self.prepare(folder)
            result = run(["strace", "-o", "/dev/null", "-e", "trace=" + kind,
                          "-e", "inject=%s:error=%s:when=%d" % (kind, error, index),
                          self.program] + self.args, folder)
            where = "%s: %s call %d fails with %s" % (self.name, kind, index, error)
            if result.returncode < 0:
                return "%s: ended by signal %d" % (where, -result.returncode)
            for name, data in self.inputs.items():
                if read_file(folder, name) != data:
                    return "%s: the input %s changed" % (where, name)
            if sorted(os.listdir(folder)) != self.folder_after:
                return "%s: the folder holds %s" % (where, sorted(os.listdir(folder)))
            got = (result.stdout, result.stderr, result.returncode, self.output_of(folder), self.map_of(folder))
            if got == self.want:
                return None
            if result.returncode != 2:
                return "%s: exit status %d with other bytes than the run without a fault\n%s" % (
                    where, result.returncode, (result.stdout[-300:] + result.stderr).decode("latin-1"))
            program = os.path.basename(self.program).encode()
            if not re.search(rb"(^|\n)" + re.escape(program) + rb": [^\n]+\n", result.stderr):
                return "%s: exit status 2 without a reason on standard error (%r)" % (where, result.stderr)
            if self.mapped and got[4] != OLD_MAP:
                return "%s: exit status 2, but the previous map changed" % where
            if self.mapped and re.search(rb"(^|\n)velprep: " + re.escape(MAP.encode()) + rb": ", result.stderr):
                # Only the map failed: the output was whole and is written.
                if got[3] != self.want[3]:
                    return "%s: the map failed, but the output is not the whole new one" % where
                return None
            if read_file(folder, "out.bas") != OLD_OUTPUT:
                return "%s: exit status 2, but the previous output changed" % where
            return None


def scenarios(velprep, unscramble):
    made = []
    for size, program in (("small", small_program()), ("2 MB", large_program())):
        inputs = {"in.bas": program}
        made.append(Scenario("velprep, %s input" % size, velprep, ["in.bas", "out.bas"], inputs, False, unscramble))
        made.append(Scenario("velprep -E, %s input" % size, velprep, ["in.bas", "out.bas", "-E"], inputs, True,
                             unscramble))
        made.append(Scenario("velprep --map, %s input" % size, velprep, ["in.bas", "out.bas", "--map=" + MAP], inputs,
                             False, unscramble))
        # The output named as the input: refused, also when a status cannot be read.
        made.append(Scenario("velprep, output named as the input, %s input" % size, velprep, ["in.bas", "./in.bas"],
                             inputs, False, unscramble))
        # The map and the output under names that lead to one place: refused before any
        # file is written.
        made.append(Scenario("velprep, the map a second name of the output, %s input" % size, velprep,
                             ["in.bas", "out.bas", "--map=./out.bas"], inputs, False, unscramble))
        # A scrambled file of that program, for the reader.
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            write_file(folder, "in.bas", program)
            run([velprep, "in.bas", "in.e", "-E"], folder)
            scrambled = read_file(folder, "in.e")
        made.append(Scenario("velprep-unscramble, %s input" % size, unscramble, ["in.e", "out.bas"],
                             {"in.e": scrambled}, False, unscramble))
    # Warnings on standard error: a write of them that fails fails the run and keeps the
    # previous output, as a console write does.
    warned = b"START: PRINT \"HI\"\n  IF X THEN START\n  GOTO START\n"
    made.append(Scenario("velprep --warn, a program with a warning", velprep, ["in.bas", "out.bas", "--warn"],
                         {"in.bas": warned}, False, unscramble))
    return made


def relinked_output(velprep):
    """The output is a link to another file. While velprep is held at the call that makes
    its output file, the link is turned to the input. The input must come through whole,
    and nothing may stay behind. Answers a problem or None."""
    program = small_program()
    with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
        def prepare():
            for name in ("in.bas", "other.bas", "link.bas"):
                if os.path.lexists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
            write_file(folder, "in.bas", program)
            write_file(folder, "other.bas", OLD_OUTPUT)
            os.symlink("other.bas", os.path.join(folder, "link.bas"))

        prepare()
        _, lines = traced([velprep, "in.bas", "link.bas"], folder, ["-e", "trace=openat"])
        opens = [line for line in lines if line.startswith("openat(")]
        inputs = [i for i, line in enumerate(opens) if '"in.bas"' in line]
        if not inputs or inputs[0] + 1 >= len(opens):
            return "relinked output: no call that opens the output after the input's"
        held = inputs[0] + 2  # strace counts from 1
        prepare()
        process = subprocess.Popen(["strace", "-o", "/dev/null", "-e", "trace=openat", "-e",
                                    "inject=openat:delay_enter=1000000:when=%d" % held, velprep, "in.bas", "link.bas"],
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Within the second that the call is held, the link is turned to the input.
        time.sleep(0.3)
        os.remove(os.path.join(folder, "link.bas"))
        os.symlink("in.bas", os.path.join(folder, "link.bas"))
        process.wait(timeout=60)
        if read_file(folder, "in.bas") != program:
            return "relinked output: the input changed (status %d)" % process.returncode
        extras = sorted(set(os.listdir(folder)) - {"in.bas", "other.bas", "link.bas"})
        if extras:
            return "relinked output: left %s behind" % extras
    return None


def signalled_map(velprep):
    """A run with --map is held at the write of its map, which goes to a temporary file by
    then, and gets SIGINT. The map is written before the output takes the old one's place:
    the run must end by the signal, with the previous output and map as they were and
    nothing left behind. Answers a problem or None."""
    program = small_program()
    with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
        def prepare():
            for name, data in (("in.bas", program), ("out.bas", OLD_OUTPUT), (MAP, OLD_MAP)):
                write_file(folder, name, data)

        args = [velprep, "in.bas", "out.bas", "--map=" + MAP]
        prepare()
        _, lines = traced(args, folder, ["-e", "trace=write", "-s", "16"])
        writes = [line for line in lines if line.startswith("write(")]
        held = [i + 1 for i, line in enumerate(writes) if '"velprep-map' in line]
        if not held:
            return "signalled map: no write of the map"
        prepare()
        process = subprocess.Popen(["strace", "-o", "/dev/null", "-e", "trace=write", "-e",
                                    "inject=write:delay_enter=3000000:when=%d" % held[0]] + args,
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The map's temporary file is there before its write; the signal comes while the
        # write is held.
        temporary = "." + MAP + ".velprep-"
        while process.poll() is None and not any(name.startswith(temporary) for name in os.listdir(folder)):
            time.sleep(0.01)
        if process.poll() is not None:
            return "signalled map: the map was written without a temporary file (status %d)" % process.returncode
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
            tracee = int(f.read().split()[0])
        os.kill(tracee, signal.SIGINT)
        process.wait(timeout=60)
        if process.returncode != -signal.SIGINT:
            return "signalled map: ended with status %d, not by SIGINT" % process.returncode
        for name, data in (("in.bas", program), ("out.bas", OLD_OUTPUT), (MAP, OLD_MAP)):
            if read_file(folder, name) != data:
                return "signalled map: %s is not as it should be" % name
        extras = sorted(set(os.listdir(folder)) - {"in.bas", "out.bas", MAP})
        if extras:
            return "signalled map: left %s behind" % extras
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if shutil.which("strace") is None:
        print("strace not found: the fault table is skipped")
        return 77
    if subprocess.run(["strace", "-o", "/dev/null", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("strace cannot trace here (no ptrace permission): the fault table is skipped")
        return 77
    velprep, unscramble = (os.path.abspath(p) for p in sys.argv[1:3])
    jobs = []
    for scenario in scenarios(velprep, unscramble):
        calls = scenario.baseline(ERRORS)
        counted = ", ".join("%s %d" % (kind, len(indexes)) for kind, indexes in calls.items())
        print("%s: calls %s" % (scenario.name, counted))
        for kind, indexes in calls.items():
            for index in indexes:
                for error in ERRORS[kind]:
                    jobs.append((scenario, kind, index, error))
    workers = min(4, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        problems = [p for p in pool.map(lambda job: job[0].check(*job[1:]), jobs) if p]
    for problem in (relinked_output(velprep), signalled_map(velprep)):
        if problem:
            problems.append(problem)
    for problem in problems:
        print("FAIL " + problem)
    print("fault table: %d runs, %d failed" % (len(jobs), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
