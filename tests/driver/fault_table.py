#!/usr/bin/env python3
"""The fault table: runs velprep, velprep-unscramble, velprep-import and velprep-where under strace and makes every
call of the kinds below fail in turn, one call per run, with each error that call can
give (EPIPE on a write is a console or an output pipe whose reader went away; a write
that answers 0 has written nothing). Each call is told by what it works on, read from
the trace of the run without a fault (the input, the output's temporary file, the map's,
the console, or a status of one of the names), and each failure has the one outcome it
must have:

- same: exactly as the run without a fault: the same console, standard error, exit
  status and output bytes (a scrambled output is compared after decoding, since its key
  changes with the clock); the call is tried again (EINTR) or its answer is not needed;
- not opened, not created, not read: the driver's message on the console, the system's
  reason on standard error, exit status 2, the previous output and map as they were
  (velprep-import prints no message of its own on the console, only the reason);
- not written: the whole console, then the output's "Could not be written!", the
  reason on standard error, exit 2, the previous output and map as they were;
- console failed: the console text up to the failed write, "standard output" and the
  reason on standard error, exit 2, the previous output and map as they were;
- map failed: the whole console, the map's "Could not be written!" and the reason on
  standard error, exit 2, the whole new output in place and the previous map kept;
- standard error failed: the whole console and then "standard error" with the reason,
  which also goes to standard error once more, behind the whole lines written there
  before (each line goes in one write, so none is left half), exit 2, the previous
  output and map as they were;
- included file not read (a program with an #include, a read of the included file that
  fails): "Reading File..." alone on the console, the located error at the #include
  line with the system's reason on standard error, exit 2, the previous output and map
  as they were;
- included file not opened (its open or its status fails): the file is left out as if it
  were not there, the run goes on: the console, output and map of a run without that
  file, the located error at the #include line with the system's reason on standard
  error, exit 1. A close of the included file, read whole, changes nothing.

The warnings (those on by default, or all with --warn) and the bytes a scrambled file
loses go to standard error once both passes have run, before the output is put in place:
a failure from then on (the console, the output's write, close and rename, the map)
follows them there; a failure to open or read stops the run before them. A warning of
the command line (an option's value) comes before any file is opened, so it stands in
front of every failure.

velprep-where writes no file: its map is its input, and what its failures give is told
in `where_outcome`.

The input never changes, no run ends by a signal and no temporary file stays behind.

Then runs held at a chosen call: an output that is a link is turned to the input while
velprep is held at the call that makes its output file (the input must come through
whole); a run with --map that gets SIGINT while it writes its map must end by the signal
with the previous output and map as they were; one that gets SIGINT between renaming its
output and renaming its map must end by the signal with the new output and the new map,
never one new and one old. A run under a file-size limit (ulimit -f) must report
the write that the limit refuses like a full disk. Last, velprep-where running a command
must write the command's standard error, and why it could not start one, in whole lines.

Calls made before the program's own first call (the dynamic loader opening and reading
shared libraries) are left out: a failure there is the loader's to report. A program
that does not make that first call has all of its calls counted.

usage: fault_table.py VELPREP VELPREP_UNSCRAMBLE VELPREP_IMPORT VELPREP_WHERE
Exit status 0 when every run passed, 1 when one failed, 77 when strace is missing.
"""
import concurrent.futures
import errno
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The failures each kind of call is made to give: an error, or a value it answers.
RETURNS_ZERO = "retval=0"
FAULTS = {
    "read": ["EIO", "EINTR", "ENOMEM"],
    "write": ["EIO", "ENOSPC", "EINTR", "EPIPE", RETURNS_ZERO],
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
TEMPORARY = ".velprep-"


def small_program():
    return b"START: PRINT \"HI\"\n  GOSUB SHOW : GOTO START  REM again\nSHOW: PRINT X\nRETURN\n"


def large_program():
    # About 2 MB in and out: 500 statements of 4000 characters, each jumping to another.
    lines = []
    for i in range(500):
        lines.append(b"L%d: PRINT \"%s\": GOTO L%d" % (i, b"A" * 4000, (i * 7) % 500))
    return b"\n".join(lines) + b"\n"


def run(argv, cwd, preexec_fn=None):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=preexec_fn)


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
    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def reason(fault):
    """The system's text for the error a fault gives, as strerror words it."""
    if fault == RETURNS_ZERO:
        raise ValueError("a write that answers 0 has no errno of its own")
    return os.strerror(getattr(errno, fault))


# ---------------------------------------------------------------------------------------
# What each call works on

CALL = re.compile(r"^(\w+)\((.*)\)\s+= (-?\d+)")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


class Call:
    """One call of the trace: its kind, what it works on (a file's role) and its answer."""

    def __init__(self, kind, subject, answer, detail=""):
        self.kind = kind
        self.subject = subject  # "input", "output", "map", "console", "error", or a name
        self.answer = answer
        self.detail = detail  # "fd" (a status of an open file), "link" (of the name itself), ""


def read_calls(lines, scenario):
    """The calls of a trace with what each works on. Descriptors are followed from the call
    that opened them: the input's, and the temporary files of the output and of the map."""
    files = {1: "console", 2: "error"}
    calls = []
    for line in lines:
        match = CALL.match(line)
        if not match:
            continue
        kind, args, answer = match.group(1), match.group(2), int(match.group(3))
        first = args.split(",", 1)[0].strip()
        names = QUOTED.findall(args)
        if kind == "openat":
            name = os.path.basename(names[0]) if names else ""
            if name == os.path.basename(scenario.input_name):
                subject = "input"
            elif name.startswith(".out.bas" + TEMPORARY):
                subject = "output"
            elif name.startswith("." + MAP + TEMPORARY):
                subject = "map"
            else:
                subject = names[0] if names else "?"
            if answer >= 0:
                files[answer] = subject
            calls.append(Call(kind, subject, answer))
        elif kind in ("read", "write", "close", "fchmod", "lseek", "fstat"):
            fd = int(first) if first.lstrip("-").isdigit() else None
            calls.append(Call(kind, files.get(fd, "fd %s" % first), answer, "fd"))
            if kind == "close":
                files.pop(fd, None)
        elif kind == "newfstatat":
            if first != "AT_FDCWD":
                calls.append(Call(kind, files.get(int(first), "fd " + first), answer, "fd"))
            else:
                detail = "link" if "AT_SYMLINK_NOFOLLOW" in args else ""
                calls.append(Call(kind, names[0] if names else "?", answer, detail))
        elif kind == "rename":
            target = os.path.basename(names[1]) if len(names) > 1 else ""
            calls.append(Call(kind, "map" if target == MAP else "output", answer))
        else:
            calls.append(Call(kind, "?", answer))
    return calls


# ---------------------------------------------------------------------------------------
# The one outcome of each fault

class Outcome:
    """What a run with one failing call must give. `stdout` and `stderr` are the exact
    bytes; `output` and `map` are "old", "new" or "without" (as a run whose included file
    is not there writes them)."""

    def __init__(self, name, status=2, stdout=b"", stderr=b"", output="old", map_="old"):
        self.name = name
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.output = output
        self.map = map_


SAME = Outcome("same")


def outcome(scenario, calls, position, fault):
    """The outcome of making calls[position] fail with `fault`, or None when the table
    states none for it (which fails the run: every injection has its outcome)."""
    call = calls[position]
    if scenario.program_name == "velprep-where":
        return where_outcome(scenario, calls, position, fault)
    program = scenario.program_name.encode()
    stdout_whole = scenario.want[0]
    warned = scenario.warnings
    # What the command line itself made the program say (a warning of an option's value)
    # is written before any file is opened.
    early = scenario.warnings[:scenario.early_length]

    def because(name):
        return program + b": " + name.encode() + b": " + reason(fault).encode() + b"\n"

    # velprep and velprep-unscramble name a file they could not use on the console as
    # well; velprep-import gives the reason alone.
    def said(line):
        return b"" if scenario.program_name == "velprep-import" else line

    def not_opened():
        return Outcome("not opened", stdout=said(scenario.input_name.encode() + b": Could not be opened!\n"),
                       stderr=early + because(scenario.input_name))

    def not_created():
        return Outcome("not created", stdout=said(scenario.output_name.encode() + b": Could not be created!\n"),
                       stderr=early + because(scenario.output_name))

    def not_written(error_name=None):
        return Outcome("not written",
                       stdout=stdout_whole + said(scenario.output_name.encode() + b": Could not be written!\n"),
                       stderr=warned + (because(scenario.output_name) if error_name is None else
                                        program + b": " + scenario.output_name.encode() + b": " + error_name + b"\n"))

    def map_failed(error_text):
        return Outcome("map failed", stdout=stdout_whole,
                       stderr=warned + b"velprep: " + MAP.encode() + b": Could not be written!\nvelprep: " +
                       MAP.encode() + b": " + error_text + b"\n",
                       status=2, output="new", map_="old")

    # A write that answers 0 for a file is a full disk: nothing more can be written.
    zero_reason = os.strerror(errno.ENOSPC).encode()
    if fault == "EINTR" and call.kind in ("read", "write"):
        return SAME  # tried again
    if scenario.included is not None and call.subject == scenario.included:
        return included_outcome(scenario, call, fault)
    if call.kind in ("openat", "close") and call.subject.endswith("/"):
        return SAME  # a folder kept open for #include: without it, its files are opened by their paths
    if call.kind == "read" and call.subject == "input":
        head = b"Reading File...\n" if scenario.program_name == "velprep" else b""
        return Outcome("not read", stdout=said(head + scenario.input_name.encode() + b": Could not be read!\n"),
                       stderr=early + because(scenario.input_name))
    if call.kind == "write" and call.subject == "console":
        before = sum(c.answer for c in calls[:position] if c.kind == "write" and c.subject == "console")
        error_text = os.strerror(errno.EIO) if fault == RETURNS_ZERO else reason(fault)
        return Outcome("console failed", stdout=stdout_whole[:before],
                       stderr=warned + program + b": standard output: " + error_text.encode() + b"\n")
    if call.kind == "write" and call.subject == "error":
        return error_failed(scenario, calls, position, fault)
    if call.kind in ("write", "close", "rename") and call.subject == "output":
        return not_written(zero_reason if fault == RETURNS_ZERO else None)
    if call.kind in ("openat", "fchmod") and call.subject == "output":
        return not_created()
    if call.kind in ("write", "close", "rename", "openat", "fchmod") and call.subject == "map":
        return map_failed(zero_reason if fault == RETURNS_ZERO else reason(fault).encode())
    if call.kind == "openat" and call.subject == "input":
        return not_opened()
    if call.kind == "close" and call.subject == "input":
        return SAME  # the input was read whole
    if call.kind in ("newfstatat", "fstat") and call.detail == "fd" and call.subject == "input":
        return not_opened()  # its kind cannot be told: no input to read
    if call.kind == "newfstatat" and call.detail == "link":
        return SAME  # read to see a link; a failure leaves it to the name's own status
    if call.kind == "newfstatat":
        return stat_outcome(scenario, calls, position, not_created, map_failed, reason(fault).encode())
    return None


def included_outcome(scenario, call, fault):
    """A call on the file that the input's #include line names: its read fails the run
    like the input's, its open or status leaves it out at the directive."""
    directive = scenario.included_at + b": error: \"" + scenario.included.encode() + b"\": " + \
        scenario.included_path.encode()
    if call.kind == "close":
        return SAME  # read whole
    if call.kind == "read":
        return Outcome("included file not read", stdout=b"Reading File...\n",
                       stderr=scenario.warnings[:scenario.early_length] + directive + b" could not be read: " +
                       reason(fault).encode() + b"\n")
    if call.kind in ("openat", "fstat", "newfstatat"):
        return Outcome("included file not opened", status=1, stdout=scenario.without[0],
                       stderr=directive + b" cannot be opened: " + reason(fault).encode() + b"\n", output="without",
                       map_="without")
    return None


def error_failed(scenario, calls, position, fault):
    """What standard error was given from then on is lost, whole lines: each goes in one
    write. The reason is tried there once more and goes to the console as well."""
    program = scenario.program_name.encode()
    before = sum(c.answer for c in calls[:position] if c.kind == "write" and c.subject == "error")
    error_text = os.strerror(errno.EIO) if fault == RETURNS_ZERO else reason(fault)
    line = program + b": standard error: " + error_text.encode() + b"\n"
    written = scenario.want[1][:before]
    whole = written[:written.rfind(b"\n") + 1]
    return Outcome("standard error failed", stdout=scenario.want[0] + line, stderr=whole + line)


def where_outcome(scenario, calls, position, fault):
    """The outcome for velprep-where, which reads a map (the scenario's input) and the
    source it names, and writes nothing but its console:

    - map not opened, map not read: the map's name and why on standard error, nothing on
      the console, exit 2 (a map that cannot be opened is said so without the reason);
    - source not opened, source not read: as without the fault, but the source's lines
      are left out of the console and why the source cannot be used comes first on
      standard error, exit 1 (the scenario states both texts);
    - console failed: the console up to the failed write, standard error as without the
      fault and then "standard output" with the reason, exit 2;
    - standard error failed: as for the other programs.
    A status of the source's name read to find it, and a close of a file read whole,
    change nothing."""
    call = calls[position]
    program = scenario.program_name.encode()
    map_name = scenario.input_name.encode()
    if fault == "EINTR" and call.kind in ("read", "write"):
        return SAME  # tried again
    if call.kind == "write" and call.subject == "console":
        before = sum(c.answer for c in calls[:position] if c.kind == "write" and c.subject == "console")
        error_text = os.strerror(errno.EIO) if fault == RETURNS_ZERO else reason(fault)
        return Outcome("console failed", stdout=scenario.want[0][:before],
                       stderr=scenario.want[1] + program + b": standard output: " + error_text.encode() + b"\n")
    if call.kind == "write" and call.subject == "error":
        return error_failed(scenario, calls, position, fault)
    if call.kind == "close":
        return SAME  # read whole
    if call.subject == "input" and call.kind in ("openat", "newfstatat", "fstat"):
        return Outcome("map not opened", stderr=program + b": " + map_name + b": Could not be opened!\n")
    if call.subject == "input" and call.kind == "read":
        # The map is small enough for one read: a failure there stops it before its first
        # line, one at the read that finds its end after its last.
        whole = any(c.kind == "read" and c.subject == "input" for c in calls[:position])
        lines = scenario.inputs[scenario.input_name].count(b"\n") if whole else 0
        return Outcome("map not read", stderr=program + b": " + map_name + b": line %d: could not be read\n" % lines)
    source = scenario.source_name
    statuses = [c for c in calls[:position] if c.kind == "newfstatat" and c.subject == source]
    if call.kind == "newfstatat" and call.subject == source and not statuses:
        return SAME  # found under its name as it stands: the map's folder is the current one
    if call.subject == source and call.kind in ("newfstatat", "openat", "fstat"):
        stdout, stderr = scenario.source_unusable["not opened"]
        return Outcome("source not opened", status=1, stdout=stdout, stderr=stderr)
    if call.subject == source and call.kind == "read":
        stdout, stderr = scenario.source_unusable["not read"]
        return Outcome("source not read", status=1, stdout=stdout, stderr=stderr)
    return None


def stat_outcome(scenario, calls, position, not_created, map_failed, error_text):
    """A status of a name that cannot be read. The output's, read together with the
    input's where both files are opened, fails closed: the output might be the input. The
    map's, read before its temporary file is made, refuses the map. Every other status
    only adds a check on the way (the names compared before anything is opened, the name
    of a finished file read again before its rename), and the run goes on as without it."""
    call = calls[position]
    statuses = [c for c in calls[position + 1:] if c.kind == "newfstatat" and c.detail != "fd"]
    following = statuses[0] if statuses else None
    if call.subject == scenario.output_name:
        if following is not None and following.subject == scenario.input_name:
            return not_created()
        return SAME
    if call.subject == MAP and following is not None and following.subject == MAP and following.detail == "link":
        return map_failed(error_text)
    return SAME


class Scenario:
    """One command line on one input, with what its run without a fault gives. `previous`
    says whether an old output (and map) is there before the run; `expect`, where given,
    is the status, console and standard error that the run without a fault must give
    (None: any), for a scenario that is there to show a refusal or a warning."""

    def __init__(self, name, program, args, inputs, scrambled, unscramble, previous=True, expect=None,
                 source_unusable=None, included=None, included_at=None, included_path=None):
        self.name = name
        self.program = program
        self.program_name = os.path.basename(program)
        self.args = args
        self.input_name = args[0]
        self.output_name = args[1]
        self.mapped = "--map=" + MAP in args
        # What a run without a fault that is not refused writes on standard error (its
        # warnings, the bytes -E loses), before the output is put in place.
        self.warnings = b""
        self.early_length = 0  # how much of it comes before the input is opened
        self.inputs = inputs  # file name -> bytes, written before every run
        self.scrambled = scrambled
        self.unscramble = unscramble
        self.old_output = OLD_OUTPUT if previous else None
        self.expect = expect
        self.problem = None  # set by the baseline when the run without a fault is not as expected
        # velprep-where: the source its map names, and the console and standard error of a
        # run whose source cannot be opened and cannot be read.
        self.source_name = "in.bas"
        self.source_unusable = source_unusable
        # velprep --directives: the file the input's #include names, and the place of that
        # line ("in.bas:2:1"). The baseline runs once more without that file (`without`:
        # stdout, stderr, status, output, map).
        self.included = included
        self.included_at = included_at
        self.included_path = included_path or included  # as found: the folder, then the name
        self.without = None

    def prepare(self, folder):
        for name, data in self.inputs.items():
            write_file(folder, name, data)
        if self.old_output is not None:
            write_file(folder, "out.bas", self.old_output)
        if self.mapped:
            write_file(folder, MAP, OLD_MAP)

    def map_of(self, folder):
        if not self.mapped:
            return None
        return read_file(folder, MAP)

    def output_of(self, folder):
        """The output bytes, decoded when they are scrambled; None when there is none."""
        if not os.path.lexists(os.path.join(folder, "out.bas")):
            return None
        if not self.scrambled:
            return read_file(folder, "out.bas")
        data = read_file(folder, "out.bas")
        if data == self.old_output:
            return data
        result = run([self.unscramble, "out.bas", "plain.bas"], folder)
        if result.returncode != 0:
            return b"<not decodable: " + result.stdout + result.stderr + b">"
        plain = read_file(folder, "plain.bas")
        os.remove(os.path.join(folder, "plain.bas"))
        return plain

    def baseline(self, kinds):
        """Runs once without a fault; answers the calls the program itself makes, each with
        its index among the calls of its kind."""
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            self.prepare(folder)
            result, lines = traced([self.program] + self.args, folder,
                                   ["-e", "trace=" + ",".join(list(kinds) + ["fcntl"])])
            own_from = next((i for i, line in enumerate(lines) if FIRST_OWN_CALL.match(line)), 0)
            every = read_calls(lines, self)
            own_calls = read_calls(lines[own_from:], self)
            self.want = (result.stdout, result.stderr, result.returncode, self.output_of(folder),
                         self.map_of(folder))
            if result.returncode != 2:
                self.warnings = result.stderr
                opened = next((i for i, c in enumerate(own_calls) if c.subject == "input"), len(own_calls))
                self.early_length = sum(c.answer for c in own_calls[:opened] if c.kind == "write" and c.subject == "error")
            if self.expect is not None:
                got = (result.returncode, result.stdout, result.stderr)
                if any(want is not None and want != part for want, part in zip(self.expect, got)):
                    self.problem = "%s: without a fault, status %r, stdout %r, stderr %r; not %r, %r, %r" % (
                        (self.name,) + got + self.expect)
                elif result.returncode == 2 and self.want[3] != self.old_output:
                    self.problem = "%s: without a fault, refused, but the output is not the previous one" % self.name
            self.folder_after = sorted(os.listdir(folder))
        if self.included is not None:
            with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
                self.prepare(folder)
                os.remove(os.path.join(folder, self.included_path))
                result = run([self.program] + self.args, folder)
                self.without = (result.stdout, result.stderr, result.returncode, self.output_of(folder),
                                self.map_of(folder))
                looked = os.path.dirname(self.included_path) + "/" if "/" in self.included_path else "./"
                missing = self.included_at + b": error: \"%s\" not found; looked in %s\n" % (
                    self.included.encode(), looked.encode())
                if result.returncode != 1 or result.stderr != missing or self.without[3] in (None, self.old_output):
                    self.problem = "%s: without %s, status %d, stderr %r, output %r" % (
                        self.name, self.included, result.returncode, result.stderr, self.without[3])
        self.calls = [c for c in own_calls if c.kind in kinds]
        counts = {kind: 0 for kind in kinds}
        for c in every:
            if c.kind in counts:
                counts[c.kind] += 1
        # strace counts the calls of a kind from the first, the loader's included.
        skipped = {kind: counts[kind] - sum(1 for c in self.calls if c.kind == kind) for kind in kinds}
        seen = {kind: 0 for kind in kinds}
        indexed = []
        for position, c in enumerate(self.calls):
            seen[c.kind] += 1
            indexed.append((position, skipped[c.kind] + seen[c.kind]))
        return indexed

    def check(self, position, index, fault):
        """One run with call `position` (strace's `index` of its kind) giving `fault`;
        answers a problem or None."""
        call = self.calls[position]
        kind = call.kind
        injection = fault if "=" in fault else "error=" + fault
        where = "%s: %s call %d (%s) gives %s" % (self.name, kind, index, call.subject, fault)
        want = outcome(self, self.calls, position, fault)
        if want is None:
            return "%s: the table states no outcome for it" % where
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            self.prepare(folder)
            result = run(["strace", "-o", "/dev/null", "-e", "trace=" + kind,
                          "-e", "inject=%s:%s:when=%d" % (kind, injection, index),
                          self.program] + self.args, folder)
            if result.returncode < 0:
                return "%s: ended by signal %d" % (where, -result.returncode)
            for name, data in self.inputs.items():
                if read_file(folder, name) != data:
                    return "%s: the input %s changed" % (where, name)
            if sorted(os.listdir(folder)) != self.folder_after:
                return "%s: the folder holds %s" % (where, sorted(os.listdir(folder)))
            got = (result.stdout, result.stderr, result.returncode, self.output_of(folder), self.map_of(folder))
            if want is SAME:
                if got != self.want:
                    return "%s: must be as without the fault; status %d, stdout ...%r, stderr %r" % (
                        where, result.returncode, result.stdout[-200:], result.stderr[-300:])
                return None
            problems = []
            if result.returncode != want.status:
                problems.append("status %d, not %d" % (result.returncode, want.status))
            if result.stdout != want.stdout:
                problems.append("console ...%r, not ...%r" % (result.stdout[-200:], want.stdout[-200:]))
            if result.stderr != want.stderr:
                problems.append("standard error %r, not %r" % (result.stderr[-300:], want.stderr[-300:]))
            kept = {"old": (self.old_output, OLD_MAP), "new": self.want[3:5],
                    "without": self.without[3:5] if self.without else (None, None)}
            if got[3] != kept[want.output][0]:
                problems.append("the output is not the %s one" % want.output)
            if self.mapped and got[4] != kept[want.map][1]:
                problems.append("the map is not the %s one" % want.map)
            if problems:
                return "%s: must be %s: %s" % (where, want.name, "; ".join(problems))
            return None


def numbered_program():
    return b"10 PRINT \"HI\"\n20 GOSUB 40: GOTO 10\n30 ON X GOTO 10,40\n40 RETURN\n"


def numbered_600():
    # 600 statements of about 45 characters, near the 30000 bytes velprep writes at most.
    return b"".join(b"%d PRINT \"%s\": GOTO %d\n" % (n * 10, b"A" * 20, ((n * 7) % 600 + 1) * 10)
                    for n in range(1, 601))


def where_scenarios(where, unscramble):
    """velprep-where on the map of the small program, each scenario with something to say
    on standard error, line by line."""
    mapped = (b"velprep-map\t1\tin.bas\n100\t1\tSTART\n110\t2\t\n120\t3\tSHOW\n130\t4\t\n")
    changed = small_program().replace(b"SHOW: ", b"SHOWN: ")
    place = b"in.bas:2:   GOSUB SHOW : GOTO START  REM again\n"
    none = b"velprep-where: 99: no statement has this number in in.map\n"
    not_opened = b"velprep-where: in.bas: Could not be opened!\n"
    not_read = b"velprep-where: in.bas: Could not be read!\n"
    unusable = {"not opened": (b"in.bas:2:\n", not_opened + none), "not read": (b"in.bas:2:\n", not_read + none)}
    made = [
        Scenario("velprep-where, a number of a statement and one of none", where, ["in.map", "110", "99"],
                 {"in.map": mapped, "in.bas": small_program()}, False, unscramble, previous=False,
                 expect=(1, place, none), source_unusable=unusable),
        Scenario("velprep-where, a source changed after its map", where, ["in.map", "110", "99"],
                 {"in.map": mapped, "in.bas": changed}, False, unscramble, previous=False,
                 expect=(1, place, b"velprep-where: warning: in.bas was changed after in.map was written; run "
                                   b"velprep again for a map that fits\n"
                                   b"velprep-where: in.bas:3: the label SHOW of statement 120 is not there\n" + none),
                 source_unusable=unusable),
        Scenario("velprep-where, a map with a row it cannot read", where, ["in.map", "110"],
                 {"in.map": mapped.replace(b"110\t2\t", b"110\tx"), "in.bas": small_program()}, False, unscramble,
                 previous=False, expect=(2, b"", b"velprep-where: in.map: line 3: not three tab-separated fields\n")),
    ]
    return made


def scenarios(velprep, unscramble, importer, where):
    made = where_scenarios(where, unscramble)
    # velprep-import: the numbered program in, the labelled one written like velprep's
    # output; the labelled file named as the numbered one is refused.
    for size, program in (("small", numbered_program()), ("600 statements", numbered_600())):
        inputs = {"in.bas": program}
        made.append(Scenario("velprep-import, %s program" % size, importer, ["in.bas", "out.bas"], inputs, False,
                             unscramble))
        made.append(Scenario("velprep-import --all-targets --label-names=remarks, %s program" % size, importer,
                             ["in.bas", "out.bas", "--all-targets", "--label-names=remarks"], inputs, False,
                             unscramble))
        made.append(Scenario("velprep-import, labelled named as the numbered, %s program" % size, importer,
                             ["in.bas", "./in.bas"], inputs, False, unscramble))

    for size, program in (("small", small_program()), ("2 MB", large_program())):
        inputs = {"in.bas": program}
        made.append(Scenario("velprep, %s input" % size, velprep, ["in.bas", "out.bas"], inputs, False, unscramble))
        made.append(Scenario("velprep -E --stats, %s input" % size, velprep, ["in.bas", "out.bas", "-E", "--stats"],
                             inputs, True, unscramble))
        made.append(Scenario("velprep --map, %s input" % size, velprep, ["in.bas", "out.bas", "--map=" + MAP], inputs,
                             False, unscramble))
        # The budget table is the last console text before the output takes the old one's
        # place: a console that fails there must keep the old files.
        made.append(Scenario("velprep --stats --map, %s input" % size, velprep,
                             ["in.bas", "out.bas", "--stats", "--map=" + MAP], inputs, False, unscramble))
        # With every warning off nothing goes to standard error after the table, which
        # would write the console out on its way.
        made.append(Scenario("velprep --stats --map --warn=none, %s input" % size, velprep,
                             ["in.bas", "out.bas", "--stats", "--map=" + MAP, "--warn=none"], inputs, False,
                             unscramble))
        # The output named as the input: refused, also when a status cannot be read.
        made.append(Scenario("velprep, output named as the input, %s input" % size, velprep, ["in.bas", "./in.bas"],
                             inputs, False, unscramble))
        # A scrambled file of that program, for the reader.
        with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
            write_file(folder, "in.bas", program)
            run([velprep, "in.bas", "in.e", "-E"], folder)
            scrambled = read_file(folder, "in.e")
        made.append(Scenario("velprep-unscramble, %s input" % size, unscramble, ["in.e", "out.bas"],
                             {"in.e": scrambled}, False, unscramble))
    # The map and the output under names that lead to one place, over an old output and
    # before the output is there: refused before any file is written, also when a status
    # cannot be read. Its one write is the refusal, on standard error.
    refused = b"velprep: --map=./out.bas: the map would take the place of the output file\n"
    for there, previous in (("over an old output", True), ("no output yet", False)):
        made.append(Scenario("velprep, the map a second name of the output, %s" % there, velprep,
                             ["in.bas", "out.bas", "--map=./out.bas"], {"in.bas": small_program()}, False, unscramble,
                             previous=previous, expect=(2, b"", refused)))
    # Warnings go to standard error before the output takes the old one's place: a write
    # of them that fails fails the run and keeps the previous output, as a console write
    # does, and a failure after them follows them there.
    warned = b"START: PRINT \"HI\"\n  IF X THEN START\n  GOTO START\n"
    warning = (b"in.bas:2:13: warning: label START after THEN is not replaced by a line number; write XX in front "
               b"of it [-Wunreplaced]\n"
               b"    2 |   IF X THEN START\n"
               b"      |             ^~~~~\n")
    clean = b"Reading File...\nWriting Output File...\nTotal Errors:  0\n"
    made.append(Scenario("velprep --warn, a program with a warning", velprep, ["in.bas", "out.bas", "--warn"],
                         {"in.bas": warned}, False, unscramble, expect=(0, clean, warning)))
    # So do the bytes a scrambled file loses. A warning of the command line comes before
    # any file is opened.
    made.append(Scenario("velprep -N10x, a start number with a letter behind it", velprep,
                         ["in.bas", "out.bas", "-N10x", "--map=" + MAP], {"in.bas": small_program()}, False,
                         unscramble, expect=(0, clean, b"velprep: warning: '-N10x': the start number is 10; x behind "
                                                        b"its digits is ignored\n")))
    lossy = b"START: PRINT \"A\xffB\"\n  GOTO START\n"
    loss = (b"in.bas:1: error: a byte 255 in this statement ends its scrambled text: the rest of the line, its "
            b"line end included, is not in the scrambled file\n")
    made.append(Scenario("velprep -E, a statement with a byte 255", velprep, ["in.bas", "out.bas", "-E"],
                         {"in.bas": lossy}, True, unscramble, expect=(1, clean, loss)))
    # A program of two files: the included file's read fails the run, its open leaves it
    # out at the #include line.
    made.append(Scenario("velprep --directives --map, a program with an included file", velprep,
                         ["in.bas", "out.bas", "--directives", "--map=" + MAP],
                         {"in.bas": b"START: PRINT \"HI\"\n#include \"lib.bas\"\n  GOTO START\n",
                          "lib.bas": b"  PRINT \"LIB\"\n"}, False, unscramble, expect=(0, clean, b""),
                         included="lib.bas", included_at=b"in.bas:2:1"))
    # The same with both files in a folder, which is kept open: the included file is opened
    # by its name there.
    made.append(Scenario("velprep --directives, a program with an included file in a folder", velprep,
                         ["sub/in.bas", "out.bas", "--directives"],
                         {"sub/in.bas": b"START: PRINT \"HI\"\n#include \"lib.bas\"\n  GOTO START\n",
                          "sub/lib.bas": b"  PRINT \"LIB\"\n"}, False, unscramble, expect=(0, clean, b""),
                         included="lib.bas", included_at=b"sub/in.bas:2:1", included_path="sub/lib.bas"))
    made.append(Scenario("velprep --stats --map, a program with a warning on by default", velprep,
                         ["in.bas", "out.bas", "--stats", "--map=" + MAP], {"in.bas": warned}, False, unscramble,
                         expect=(0, None, warning)))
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
        os.kill(tracee_of(process), signal.SIGINT)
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


def tracee_of(process):
    """The process that strace runs."""
    with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
        return int(f.read().split()[0])


def signalled_between_renames(velprep):
    """A run with --map is held right after the rename that puts its output in place, and
    gets SIGINT there. The output and its map belong together: the signal must wait until
    the map is in place too, and then end the run, with the new output and the new map and
    nothing left behind. Answers a problem or None."""
    program = small_program()
    with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
        def prepare():
            for name, data in (("in.bas", program), ("out.bas", OLD_OUTPUT), (MAP, OLD_MAP)):
                write_file(folder, name, data)

        args = [velprep, "in.bas", "out.bas", "--map=" + MAP]
        prepare()
        run(args, folder)
        new_output, new_map = read_file(folder, "out.bas"), read_file(folder, MAP)
        prepare()
        _, lines = traced(args, folder, ["-e", "trace=rename"])
        renames = [line for line in lines if line.startswith("rename(")]
        held = [i + 1 for i, line in enumerate(renames) if '"out.bas")' in line]
        if len(renames) != 2 or held != [1]:
            return "signal between the renames: the output is not renamed first of two (%s)" % renames
        prepare()
        process = subprocess.Popen(["strace", "-o", "/dev/null", "-e", "trace=rename", "-e",
                                    "inject=rename:delay_exit=2000000:when=1"] + args,
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The output is in place while the call is held on its way back.
        while process.poll() is None and read_file(folder, "out.bas") == OLD_OUTPUT:
            time.sleep(0.01)
        if process.poll() is not None:
            return "signal between the renames: the run ended before the signal (status %d)" % process.returncode
        os.kill(tracee_of(process), signal.SIGINT)
        process.wait(timeout=60)
        if process.returncode != -signal.SIGINT:
            return "signal between the renames: ended with status %d, not by SIGINT" % process.returncode
        if read_file(folder, "out.bas") != new_output or read_file(folder, MAP) != new_map:
            return "signal between the renames: the output and the map are not both the new ones (map %s)" % (
                "new" if read_file(folder, MAP) == new_map else "old")
        extras = sorted(set(os.listdir(folder)) - {"in.bas", "out.bas", MAP})
        if extras:
            return "signal between the renames: left %s behind" % extras
    return None


def file_size_limit(velprep):
    """A run under a file-size limit (ulimit -f) that its output passes: the write the
    limit refuses is a full disk in another form, reported as such (exit 2, the system's
    reason), with the previous output and map as they were and no temporary file left.
    Answers a problem or None."""
    program = large_program()
    limit = 100000

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
        def prepare():
            for name, data in (("in.bas", program), ("out.bas", OLD_OUTPUT), (MAP, OLD_MAP)):
                write_file(folder, name, data)

        args = [velprep, "in.bas", "out.bas", "--map=" + MAP]
        prepare()
        free = run(args, folder)
        prepare()
        result = run(args, folder, preexec_fn=limited)
        where = "file-size limit of %d bytes" % limit
        if result.returncode < 0:
            return "%s: ended by signal %d" % (where, -result.returncode)
        problems = []
        if result.returncode != 2:
            problems.append("status %d, not 2" % result.returncode)
        if result.stdout != free.stdout + b"out.bas: Could not be written!\n":
            problems.append("console ends %r" % result.stdout[-120:])
        if result.stderr != b"velprep: out.bas: " + os.strerror(errno.EFBIG).encode() + b"\n":
            problems.append("standard error %r" % result.stderr)
        if read_file(folder, "out.bas") != OLD_OUTPUT or read_file(folder, MAP) != OLD_MAP:
            problems.append("the previous output or map changed")
        extras = sorted(set(os.listdir(folder)) - {"in.bas", "out.bas", MAP})
        if extras:
            problems.append("left %s behind" % extras)
        if problems:
            return "%s: %s" % (where, "; ".join(problems))
    return None


def command_error_lines(where):
    """velprep-where MAP -- COMMAND passes the command's standard error on line by line,
    each line rewritten, and says why a command could not be started: every write it makes
    to standard error must be whole lines, so that one that fails leaves no half line in
    front of the reason. Answers a problem or None."""
    mapped = b"velprep-map\t1\tin.bas\n100\t1\tSTART\n110\t2\t\n120\t3\tSHOW\n130\t4\t\n"
    problems = []
    with tempfile.TemporaryDirectory(prefix="velprep-faults-") as folder:
        write_file(folder, "in.bas", small_program())
        write_file(folder, "in.map", mapped)
        for command in (["sh", "-c", "echo ERROR AT 110 >&2; echo LINE 120 >&2"], ["./no-such-command"]):
            _, lines = traced([where, "in.map", "--"] + command, folder, ["-e", "trace=write", "-s", "4096"])
            pieces = [line for line in lines if line.startswith("write(2, ")]
            if not pieces:
                problems.append("%s: nothing written to standard error" % command[-1])
            for piece in pieces:
                if not QUOTED.search(piece).group(1).endswith("\\n"):
                    problems.append("%s: a write of part of a line: %s" % (command[-1], piece))
    return "velprep-where -- COMMAND: " + "; ".join(problems) if problems else None


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    if shutil.which("strace") is None:
        print("strace not found: the fault table is skipped")
        return 77
    if subprocess.run(["strace", "-o", "/dev/null", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("strace cannot trace here (no ptrace permission): the fault table is skipped")
        return 77
    velprep, unscramble, importer, where = (os.path.abspath(p) for p in sys.argv[1:5])
    jobs = []
    problems = []
    for scenario in scenarios(velprep, unscramble, importer, where):
        indexed = scenario.baseline(FAULTS)
        if scenario.problem:
            problems.append(scenario.problem)
        counted = ", ".join("%s %d" % (kind, sum(1 for c in scenario.calls if c.kind == kind)) for kind in FAULTS
                            if any(c.kind == kind for c in scenario.calls))
        print("%s: calls %s" % (scenario.name, counted))
        for position, index in indexed:
            for fault in FAULTS[scenario.calls[position].kind]:
                jobs.append((scenario, position, index, fault))
    workers = min(8, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        problems += [p for p in pool.map(lambda job: job[0].check(*job[1:]), jobs) if p]
    for problem in (relinked_output(velprep), signalled_map(velprep), signalled_between_renames(velprep),
                    file_size_limit(velprep), command_error_lines(where)):
        if problem:
            problems.append(problem)
    for problem in problems:
        print("FAIL " + problem)
    print("fault table: %d runs, %d failed" % (len(jobs), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
