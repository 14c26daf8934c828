#!/usr/bin/env python3
"""Pathological input shapes under a time limit: a hang catcher, not a benchmark.

Writes each shape (one long line, many labels, many references, many diagnostics) to a
temporary folder and runs velprep on it, plainly and with --warn --stats --map, then
velprep-where on the map it wrote (numbers and a log) and, when it is given,
velprep-lsp on the shape opened as a document with one request for its symbols and
one for the references of a label. Every run must finish within the limit, must not die
by a signal and must give the exit status and output that the shape calls for.

usage: shapes.py VELPREP VELPREP_WHERE [VELPREP_LSP] [--limit=SECONDS]
"""
import json
import os
import subprocess
import sys
import tempfile

MILLION = 1_000_000


def shapes():
    """(name, source text, exit status of a plain run, a label the program defines)."""
    yield ("one long line", 'A: PRINT "' + "Y" * (20 * MILLION) + '"\nGOTO A\n', 1, "A")
    yield ("many labels", "".join("L%07d:\n" % i for i in range(MILLION)) + "PRINT 1\nGOTO L0000001\n", 0,
           "L0000001")
    # Two hundred thousand references on one line, then 600 lines of a thousand each (the
    # statements past the 600th are reported).
    yield ("many references", "A: PRINT 1\nB: " + "GOTO A:" * 200_000 + "\n" + ("GOTO A:" * 1000 + "\n") * 600,
           1, "A")
    # Every GOTO without a label: two million diagnostics on one line.
    yield ("many diagnostics", "A: " + "GOTO " * (2 * MILLION) + "\n", 1, "A")


class Failure(Exception):
    pass


def run(command, limit, stdin=None, cwd=None):
    try:
        done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=limit, cwd=cwd)
    except subprocess.TimeoutExpired:
        raise Failure("did not finish within %d s: %s" % (limit, " ".join(command)))
    if done.returncode < 0:
        raise Failure("killed by signal %d: %s" % (-done.returncode, " ".join(command)))
    return done


def lsp_messages(uri, text, label_line):
    def framed(message):
        body = json.dumps(message).encode()
        return b"Content-Length: %d\r\n\r\n" % len(body) + body

    messages = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"processId": None, "rootUri": None,
                                                                       "capabilities": {}}},
        {"jsonrpc": "2.0", "method": "initialized", "params": {}},
        {"jsonrpc": "2.0", "method": "textDocument/didOpen",
         "params": {"textDocument": {"uri": uri, "languageId": "velbasic", "version": 1, "text": text}}},
        {"jsonrpc": "2.0", "id": 2, "method": "textDocument/documentSymbol",
         "params": {"textDocument": {"uri": uri}}},
        {"jsonrpc": "2.0", "id": 3, "method": "textDocument/references",
         "params": {"textDocument": {"uri": uri}, "position": {"line": label_line, "character": 0},
                    "context": {"includeDeclaration": True}}},
        {"jsonrpc": "2.0", "id": 4, "method": "shutdown"},
        {"jsonrpc": "2.0", "method": "exit"},
    ]
    return b"".join(framed(m) for m in messages)


def answered_ids(stream):
    ids = set()
    while stream:
        head, sep, rest = stream.partition(b"\r\n\r\n")
        if not sep:
            break
        length = next(int(h.split(b":")[1]) for h in head.split(b"\r\n") if h.lower().startswith(b"content-length"))
        message = json.loads(rest[:length])
        if "id" in message and ("result" in message or "error" in message):
            if "error" in message:
                raise Failure("velprep-lsp answered request %s with an error: %s" % (message["id"], message["error"]))
            ids.add(message["id"])
        stream = rest[length:]
    return ids


def check_shape(name, text, plain_status, label, tools, limit, folder):
    velprep, where, lsp = tools
    source = os.path.join(folder, "shape.bas")
    output = os.path.join(folder, "shape.out")
    map_file = os.path.join(folder, "shape.map")
    with open(source, "w") as f:
        f.write(text)

    done = run([velprep, source, output], limit)
    if done.returncode != plain_status:
        raise Failure("velprep exited %d, not %d" % (done.returncode, plain_status))
    with open(output, "rb") as f:
        plain = f.read()
    if not plain:
        raise Failure("velprep wrote an empty output")

    done = run([velprep, source, output, "--warn", "--stats", "--map=" + map_file], limit)
    if done.returncode != plain_status:
        raise Failure("velprep --warn --stats --map exited %d, not %d" % (done.returncode, plain_status))
    with open(output, "rb") as f:
        if f.read() != plain:
            raise Failure("the output with --warn --stats --map differs from the plain one")
    if b"Statements" not in done.stdout:
        raise Failure("--stats printed no table")

    with open(map_file) as f:
        rows = f.read().splitlines()[1:]
    if not rows:
        raise Failure("the map lists no statement")
    first_number = rows[0].split("\t")[0]
    done = run([where, map_file, first_number], limit)
    if done.returncode != 0 or not done.stdout.startswith((source + ":").encode()):
        raise Failure("velprep-where %s %s exited %d: %s" % (map_file, first_number, done.returncode, done.stderr))
    done = run([where, map_file], limit, stdin=plain)
    if done.returncode != 0 or b"(" + source.encode() + b":" not in done.stdout:
        raise Failure("velprep-where on the output as a log exited %d and placed no number" % done.returncode)

    if lsp:
        label_line = next(i for i, line in enumerate(text.split("\n")) if line.startswith(label + ":"))
        done = run([lsp], limit, stdin=lsp_messages("file://" + source, text, label_line))
        if done.returncode != 0:
            raise Failure("velprep-lsp exited %d: %s" % (done.returncode, done.stderr[-500:]))
        missing = {1, 2, 3, 4} - answered_ids(done.stdout)
        if missing:
            raise Failure("velprep-lsp did not answer the requests %s" % sorted(missing))


def main(argv):
    limit = 60
    args = []
    for arg in argv[1:]:
        if arg.startswith("--limit="):
            limit = int(arg[len("--limit="):])
        else:
            args.append(arg)
    if len(args) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    tools = (args[0], args[1], args[2] if len(args) == 3 else None)
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, text, status, label in shapes():
            try:
                check_shape(name, text, status, label, tools, limit, folder)
                print("shapes: %s: finished" % name)
            except Failure as failure:
                print("shapes: %s: FAILED: %s" % (name, failure))
                failed += 1
    print("shapes: %d of 4 shapes failed" % failed if failed else "shapes: every shape finished")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
