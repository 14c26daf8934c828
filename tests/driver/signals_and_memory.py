#!/usr/bin/env python3
"""Runs of velprep that are ended by a signal or held under a memory limit.

Signals: a 200 MB run gets SIGINT, SIGTERM or SIGHUP at several moments, and each other
signal that ends a process (SIGQUIT, SIGUSR1, SIGALRM and the rest, a real-time one too)
halfway through its write pass. It must end by that signal, the previous output must be
byte for byte as it was, and no temporary file may stay behind. SIGKILL must leave the
previous output as it was (a temporary file may stay). A signal that was ignored when
the run started (nohup, a background job) stays ignored: the run goes on to its end. The moments are made certain, not waited for: the input is a FIFO that the test
feeds, and standard output is a pipe that the test stops reading, so velprep blocks at a
known place:
  - at once, before velprep has got far;
  - in the read pass, when half of the input is fed;
  - in the write pass, halfway, when the console text of statement 300 fills the pipe;
  - in the write pass, at the last statement, when its console text fills the pipe.

Memory: inputs of several shapes run under every address-space limit from 4 MB up, by
1 MB, until the run is whole. Each run must either give exactly the bytes of the run
without a limit, or exit with status 2 and `velprep: out of memory` on standard error,
the previous output and map as they were and no temporary file left; never end by a signal or
abort. One shape runs with --map. The run must be whole under 3 x (input + output) + 8 MB (the console text counted
as output) above the limit at which an empty program runs whole. A 1 TiB sparse file and /dev/zero as the input, and the sparse file included by a program, run out of memory under a limit
in the same way.

velprep-import runs the same way under every limit from the one it starts under up, on a numbered program of
600 statements, on one that it refuses and on the 1 TiB file and /dev/zero: the bytes of
the run without a limit, or status 2 and `velprep-import: out of memory`, the previous
labelled file as it was and no temporary file left.

usage: signals_and_memory.py VELPREP [VELPREP_IMPORT]
"""
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import threading

OLD_OUTPUT = b"OLD OUTPUT\r\n" * 1000
OLD_MAP = b"OLD MAP\n" * 100
MB = 1 << 20
problems = []


def fail(text):
    problems.append(text)
    print("FAIL " + text, flush=True)


def folder_extras(folder, expected):
    return sorted(set(os.listdir(folder)) - set(expected))


# ---------------------------------------------------------------------------------------
# Signals

STATEMENTS = 590
BODY = b"A" * 340000
# Missing labels whose messages fill the console pipe; far more than the console buffer
# and the pipe hold together.
BURST = b": GOTO NOWHERE" * 40000


def huge_line(i):
    line = b"L%d: PRINT \"%s\": GOTO L%d" % (i, BODY, (i * 7) % STATEMENTS)
    if i in (299, STATEMENTS - 1):
        line += BURST
    return line + b"\n"


def sleeping(process):
    try:
        with open("/proc/%d/stat" % process.pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except OSError:
        return False


def blocked_on_console(process):
    """True while velprep sleeps in a write to descriptor 1, the pipe being full. Where the
    system does not show the call, a process that sleeps twice in a row, some time apart,
    is taken to be blocked: nothing else makes it wait once its input is whole."""
    try:
        with open("/proc/%d/syscall" % process.pid) as f:
            return f.read().startswith("1 0x1 ")
    except OSError:
        pass
    if not sleeping(process):
        return False
    select.select([], [], [], 0.05)
    return sleeping(process)


def wait_for_full_pipe(process):
    """Waits until velprep has filled the console pipe (it then blocks writing) or ended."""
    while not blocked_on_console(process) and process.poll() is None:
        select.select([], [], [], 0.001)


def read_until(fd, marker, process):
    """Reads the console until `marker` has gone by."""
    seen = b""
    while marker not in seen:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            if process.poll() is not None:
                return False
            continue
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            return False
        seen = seen[-len(marker):] + chunk
    return True


def signal_name(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return "SIGRTMIN+%d" % (sig - signal.SIGRTMIN)


def started(ignored):
    """Runs in the child before velprep starts: no core files (SIGQUIT and SIGXCPU would
    write one into the folder), and the signal `ignored`, if any, ignored from the start."""
    def apply():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if ignored is not None:
            signal.signal(ignored, signal.SIG_IGN)
    return apply


def signal_run(velprep, sig, moment, ignored=False):
    where = "signal %s %s%s" % (signal_name(sig), moment, ", ignored from the start" if ignored else "")
    with tempfile.TemporaryDirectory(prefix="velprep-signals-") as folder:
        fifo = os.path.join(folder, "in.bas")
        os.mkfifo(fifo)
        out = os.path.join(folder, "out.bas")
        with open(out, "wb") as f:
            f.write(OLD_OUTPUT)
        process = subprocess.Popen([velprep, "in.bas", "out.bas"], cwd=folder, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                   preexec_fn=started(sig if ignored else None))
        console = process.stdout.fileno()
        feeder_done = threading.Event()
        half_fed = threading.Event()

        def feed():
            try:
                with open(fifo, "wb") as f:
                    for i in range(STATEMENTS):
                        f.write(huge_line(i))
                        if i == STATEMENTS // 2:
                            f.flush()
                            half_fed.set()
                            if moment == "in the read pass":
                                feeder_done.wait()
            except (BrokenPipeError, OSError):
                pass
            half_fed.set()

        feeder = threading.Thread(target=feed)
        if moment != "at once":
            feeder.start()
        if moment == "in the read pass":
            half_fed.wait()
        elif moment == "halfway through the write pass":
            wait_for_full_pipe(process)
        elif moment == "at the last statement":
            # Read on past the first burst to the start of the second, which fills the
            # pipe again.
            if read_until(console, b"Input File Line # 300\n", process) and \
                    read_until(console, b"Input File Line # %d\n" % STATEMENTS, process):
                wait_for_full_pipe(process)
        if process.poll() is not None:
            fail("%s: velprep ended before the signal (status %d)" % (where, process.returncode))
        process.send_signal(sig)
        # Whatever velprep writes now goes nowhere; the pipe must not hold it up.
        while process.poll() is None:
            ready, _, _ = select.select([console], [], [], 0.05)
            if ready and not os.read(console, 1 << 16):
                break
        process.wait()
        process.stdout.close()
        feeder_done.set()
        if feeder.is_alive() or moment != "at once":
            # Unblock a feeder still waiting for a reader.
            try:
                fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                while feeder.is_alive():
                    try:
                        os.read(fd, 1 << 20)
                    except BlockingIOError:
                        pass
                os.close(fd)
            except OSError:
                pass
            feeder.join()
        if ignored:
            # The run went on: its diagnostics give status 1, and the new output is in place.
            if process.returncode != 1:
                fail("%s: ended with status %d, not 1 as without the signal" % (where, process.returncode))
            with open(out, "rb") as f:
                if f.read(len(b"100 PRINT")) != b"100 PRINT":
                    fail("%s: the new output is not in place" % where)
        elif process.returncode != -sig:
            fail("%s: ended with status %d, not by the signal" % (where, process.returncode))
        else:
            with open(out, "rb") as f:
                if f.read() != OLD_OUTPUT:
                    fail("%s: the previous output changed" % where)
        extras = folder_extras(folder, ["in.bas", "out.bas"])
        if extras and sig != signal.SIGKILL:
            fail("%s: left %s behind" % (where, extras))
        print("%s: done" % where, flush=True)


def signal_table(velprep):
    moments = ["at once", "in the read pass", "halfway through the write pass", "at the last statement"]
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for moment in moments:
            signal_run(velprep, sig, moment)
    others = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
              signal.SIGXCPU, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN + 4]
    for sig in others:
        signal_run(velprep, sig, "halfway through the write pass")
    signal_run(velprep, signal.SIGKILL, "halfway through the write pass")
    signal_run(velprep, signal.SIGHUP, "halfway through the write pass", ignored=True)


# ---------------------------------------------------------------------------------------
# Memory

def shapes():
    """Inputs of 1 to 12 MB, with the options they run with."""
    long_lines = b"".join(b"L%d: PRINT \"%s\"\n" % (i, b"B" * 300000) for i in range(40))
    empty_lines = b"\n" * MB
    short_labels = b"".join(b"%s:\n" % (b"%04d" % (i % 10000)) for i in range(MB // 5))
    diagnostics = b"".join(b"PRINT %d: GOTO NOWHERE%d\n" % (i, i) for i in range(590)) + b"PRINT 0" + \
        b": GOTO NOWHERE" * 60000 + b"\n"
    return [
        ("lines longer than a read block", long_lines, []),
        ("empty lines under -W", empty_lines, ["-W"]),
        ("short label lines", short_labels, []),
        ("many diagnostics", diagnostics, []),
        ("many diagnostics, scrambled", diagnostics, ["-E"]),
        ("lines longer than a read block, with a map", long_lines, ["--map=out.map"]),
    ]


def limited(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def run_limited(velprep, folder, args, limit):
    return subprocess.run([velprep] + args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=limited(limit) if limit else None, timeout=300)


def prepare(folder, data):
    with open(os.path.join(folder, "in.bas"), "wb") as f:
        f.write(data)
    with open(os.path.join(folder, "out.bas"), "wb") as f:
        f.write(OLD_OUTPUT)
    with open(os.path.join(folder, "out.map"), "wb") as f:
        f.write(OLD_MAP)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def check_out_of_memory(where, result, folder, expected, program=b"velprep"):
    """A run that was refused memory: status 2, the message, the old output and the old map
    kept."""
    if result.returncode != 2 or not result.stderr.endswith(program + b": out of memory\n"):
        fail("%s: status %d, standard error %r" % (where, result.returncode, result.stderr[-200:]))
        return
    if read(folder, "out.bas") != OLD_OUTPUT:
        fail("%s: out of memory, but the previous output changed" % where)
    if "out.map" in expected and read(folder, "out.map") != OLD_MAP:
        fail("%s: out of memory, but the previous map changed" % where)
    extras = folder_extras(folder, expected)
    if extras:
        fail("%s: left %s behind" % (where, extras))


def smallest_whole_limit(velprep, folder, args, want, limit, same_output):
    """The smallest limit in MB, from `limit` up, at which the run is whole; each smaller one
    must give the out-of-memory exit. Answers None past 512 MB."""
    while limit <= 512:
        prepare(folder, want["data"])
        result = run_limited(velprep, folder, args, limit * MB)
        want["runs"] += 1
        if (result.stdout, result.stderr, result.returncode) == want["result"] and \
                same_output(read(folder, "out.bas")) and read(folder, "out.map") == want.get("map", OLD_MAP):
            return limit
        check_out_of_memory("%s under %d MB" % (want["name"], limit), result, folder, ["in.bas", "out.bas", "out.map"])
        limit += 1
    return None


def memory_table(velprep):
    runs = 0
    # What the program itself takes: the limit at which an empty program runs whole.
    with tempfile.TemporaryDirectory(prefix="velprep-memory-") as folder:
        prepare(folder, b"")
        free = run_limited(velprep, folder, ["in.bas", "out.bas"], None)
        want = {"name": "an empty program", "data": b"", "runs": 0,
                "result": (free.stdout, free.stderr, free.returncode)}
        base_mb = smallest_whole_limit(velprep, folder, ["in.bas", "out.bas"], want, 4, lambda out: out == b"")
        runs += want["runs"]
    print("an empty program: whole from %s MB on" % base_mb, flush=True)

    for name, data, options in shapes():
        args = ["in.bas", "out.bas"] + options
        with tempfile.TemporaryDirectory(prefix="velprep-memory-") as folder:
            prepare(folder, data)
            free = run_limited(velprep, folder, args, None)
            want_output = read(folder, "out.bas")
            # A scrambled file differs from run to run; its size does not.
            scrambled = "-E" in options
            want = {"name": name, "data": data, "runs": 0, "result": (free.stdout, free.stderr, free.returncode),
                    "map": read(folder, "out.map")}
            limit = smallest_whole_limit(velprep, folder, args, want, 4, lambda out: out == want_output or (
                scrambled and len(out) == len(want_output)))
            runs += want["runs"]
            # The memory goal, the console text counted as output, above what the program
            # itself takes.
            goal_mb = (3 * (len(data) + len(want_output) + len(free.stdout)) + 8 * MB) // MB + (base_mb or 0)
            print("%s: whole from %s MB on (goal %d MB)" % (name, limit, goal_mb), flush=True)
            if limit is None or limit > goal_mb:
                fail("%s: needs %s MB of address space, more than 3 x (input + output) + 8 MB above an empty "
                     "program's, %d MB" % (name, limit, goal_mb))

    # Inputs that never end within memory: one line of zero bytes.
    with tempfile.TemporaryDirectory(prefix="velprep-memory-") as folder:
        sparse = os.path.join(folder, "sparse.bas")
        with open(sparse, "wb") as f:
            f.truncate(1 << 40)
        for source in ("sparse.bas", "/dev/zero"):
            with open(os.path.join(folder, "out.bas"), "wb") as f:
                f.write(OLD_OUTPUT)
            result = run_limited(velprep, folder, [source, "out.bas"], 64 * MB)
            runs += 1
            check_out_of_memory("%s under 64 MB" % source, result, folder, ["sparse.bas", "out.bas"])
            print("%s under 64 MB: status %d" % (source, result.returncode), flush=True)
        # The same file included by a program: out of memory as for the input.
        with open(os.path.join(folder, "main.bas"), "wb") as f:
            f.write(b'PRINT 1\n#include "sparse.bas"\n')
        with open(os.path.join(folder, "out.bas"), "wb") as f:
            f.write(OLD_OUTPUT)
        result = run_limited(velprep, folder, ["main.bas", "out.bas", "--directives"], 64 * MB)
        runs += 1
        check_out_of_memory("sparse.bas included under 64 MB", result, folder, ["sparse.bas", "main.bas", "out.bas"])
        print("sparse.bas included under 64 MB: status %d" % result.returncode, flush=True)
    print("memory table: %d limited runs" % runs)


def import_memory_table(importer):
    """velprep-import under address-space limits: whole, or out of memory with the previous
    labelled file kept."""
    runs = 0
    # Below the limit at which the program starts at all, the loader refuses it first.
    start = 4
    while start <= 64 and subprocess.run([importer, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         preexec_fn=limited(start * MB)).returncode != 0:
        start += 1
    numbered = b"".join(b"%d PRINT \"%s\": GOTO %d\n" % (n * 10, b"A" * 20, ((n * 7) % 600 + 1) * 10)
                        for n in range(1, 601))
    refused = b"".join(b"%d PRINT \"%s\"\n" % (n, b"B" * 1000) for n in range(1, 3001))
    for name, data in (("velprep-import, 600 statements", numbered), ("velprep-import, a refused 3 MB program", refused)):
        with tempfile.TemporaryDirectory(prefix="velprep-memory-") as folder:
            prepare(folder, data)
            free = run_limited(importer, folder, ["in.bas", "out.bas"], None)
            want_output = read(folder, "out.bas")
            limit = start
            while limit <= 512:
                prepare(folder, data)
                result = run_limited(importer, folder, ["in.bas", "out.bas"], limit * MB)
                runs += 1
                if (result.stdout, result.stderr, result.returncode) == (free.stdout, free.stderr, free.returncode) \
                        and read(folder, "out.bas") == want_output:
                    break
                check_out_of_memory("%s under %d MB" % (name, limit), result, folder, ["in.bas", "out.bas", "out.map"],
                                    program=b"velprep-import")
                limit += 1
            print("%s: whole from %s MB on (status %d)" % (name, limit if limit <= 512 else None, free.returncode),
                  flush=True)
            if limit > 512:
                fail("%s: not whole under 512 MB" % name)
    with tempfile.TemporaryDirectory(prefix="velprep-memory-") as folder:
        sparse = os.path.join(folder, "sparse.bas")
        with open(sparse, "wb") as f:
            f.truncate(1 << 40)
        for source in ("sparse.bas", "/dev/zero"):
            with open(os.path.join(folder, "out.bas"), "wb") as f:
                f.write(OLD_OUTPUT)
            result = run_limited(importer, folder, [source, "out.bas"], 64 * MB)
            runs += 1
            check_out_of_memory("velprep-import, %s under 64 MB" % source, result, folder, ["sparse.bas", "out.bas"],
                                program=b"velprep-import")
            print("velprep-import, %s under 64 MB: status %d" % (source, result.returncode), flush=True)
    print("velprep-import memory table: %d limited runs" % runs)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    velprep = os.path.abspath(sys.argv[1])
    signal_table(velprep)
    memory_table(velprep)
    if len(sys.argv) == 3:
        import_memory_table(os.path.abspath(sys.argv[2]))
    print("signals and memory: %d failed" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
