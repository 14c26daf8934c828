#!/usr/bin/env python3
"""The logs of velprep --sarif=FILE against the SARIF 2.1.0 schema and against the run.

usage: sarif_logs.py VELPREP_BINARY EXAMPLES_FOLDER

Every example program, and a few programs made here (every kind of finding, bytes that are
no UTF-8, file names that a URI must escape, an absolute name), is run with --sarif under
several option sets. Each log must validate against the committed OASIS schema, and must
say what the run said: with --warn, its results are the located lines of standard error,
in their order, with their places, texts, rules and levels. The marker fixes, put into the
source, must make their warnings go and the targets be replaced. Exit status 77 (skipped)
when the Python module jsonschema is missing.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema not installed: the SARIF logs are not checked")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "sarif-schema-2.1.0.json"), encoding="utf-8") as f:
    SCHEMA = json.load(f)
VALIDATOR = jsonschema.Draft4Validator(SCHEMA)

# "FILE:LINE:COLUMN: LEVEL: TEXT [-WNAME]", "FILE:LINE: error: TEXT" for the bytes a
# scrambled file loses, or "FILE: error: TEXT" for a finding of no line.
LOCATED = re.compile(r"^(?P<file>.*?):(?:(?P<line>\d+):(?:(?P<column>\d+):)?)? (?P<level>warning|error): (?P<text>.*?)"
                     r"(?: \[-W(?:error=)?(?P<rule>[a-z-]+)\])?$")
# A URI reference of unreserved characters, slashes and percent escapes only.
URI = re.compile(r"^(?:file://)?(?:[A-Za-z0-9._~/-]|%[0-9A-F]{2})+$")

failures = []


def fail(what, detail):
    failures.append("%s: %s" % (what, detail))


def run(binary, folder, args):
    proc = subprocess.run([binary] + args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return proc


def load_log(what, path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        log = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        fail(what, "the log is no UTF-8 JSON: %s" % e)
        return None
    errors = sorted(VALIDATOR.iter_errors(log), key=lambda e: list(e.path))
    for e in errors[:5]:
        fail(what, "schema: %s at %s" % (e.message, "/".join(str(p) for p in e.path)))
    return None if errors else log


def results_of(log):
    run = log["runs"][0]
    rules = run["tool"]["driver"]["rules"]
    found = []
    for r in run["results"]:
        rule = rules[r["ruleIndex"]]
        if rule["id"] != r["ruleId"]:
            raise AssertionError("ruleIndex %d names %s, not %s" % (r["ruleIndex"], rule["id"], r["ruleId"]))
        location = r["locations"][0]["physicalLocation"]
        region = location.get("region", {})
        found.append({"rule": r["ruleId"], "level": r["level"], "text": r["message"]["text"],
                      "line": region.get("startLine", 0), "column": region.get("startColumn", 0),
                      "end": region.get("endColumn", 0),
                      "uri": location["artifactLocation"]["uri"], "fixes": r.get("fixes", [])})
    return found


def check_addresses(what, log, input_name):
    run = log["runs"][0]
    uris = [run["artifacts"][0]["location"]["uri"]]
    uris += [r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for r in run["results"]]
    for uri in uris:
        if not URI.match(uri):
            fail(what, "not a plain URI reference: %r" % uri)
    base = run.get("originalUriBaseIds", {}).get("SRCROOT", {}).get("uri")
    if os.path.isabs(input_name):
        if base is not None or uris[0] != "file://" + encode(input_name):
            fail(what, "absolute input %r: uri %r, base %r" % (input_name, uris[0], base))
    elif base is None or not base.startswith("file:///") or not base.endswith("/") or uris[0] != encode(input_name):
        fail(what, "relative input %r: uri %r, base %r" % (input_name, uris[0], base))


def encode(path):
    out = ""
    for b in path.encode("utf-8", "surrogateescape"):
        c = chr(b)
        out += c if (c.isascii() and (c.isalnum() or c in "-._~/")) else "%%%02X" % b
    return out


# The caret line under a located line's source line: "    | ^~~~".
CARET = re.compile(r"^ *\| *(\^~*)$")


def located_lines(stderr):
    """The located lines of standard error, each with the length its caret line underlines
    (None without one)."""
    lines = []
    for line in stderr.decode("utf-8", "replace").splitlines():
        m = LOCATED.match(line)
        if m and not line.startswith("velprep:"):
            lines.append([m, None])
        caret = CARET.match(line)
        if caret and lines:
            lines[-1][1] = len(caret.group(1))
    return lines


def character_column(source_lines, line, byte_column):
    """The column in characters that a log gives for byte column `byte_column` of the
    source's line `line` (standard error counts bytes): every byte but a UTF-8
    continuation byte starts a character."""
    if line == 0 or byte_column == 0:
        return byte_column
    row = source_lines[line - 1][:byte_column - 1]
    return 1 + sum(1 for b in row if b & 0xC0 != 0x80)


def byte_index(row, column):
    """Where character column `column` of a log begins in the bytes of `row`."""
    characters = 0
    for i, b in enumerate(row):
        if b & 0xC0 != 0x80:
            characters += 1
            if characters == column:
                return i
    return len(row)


def check_run(binary, folder, input_name, options, what, caret_lengths=False):
    """Runs velprep with --sarif; with --warn among the options the log must hold exactly
    the located lines of standard error. Answers the results, or None."""
    log_path = os.path.join(folder, "run.sarif")
    if os.path.exists(log_path):
        os.remove(log_path)
    proc = run(binary, folder, [input_name, "out.bas"] + options + ["--sarif=run.sarif"])
    if proc.returncode not in (0, 1):
        fail(what, "exit status %d: %s" % (proc.returncode, proc.stderr.decode("utf-8", "replace")))
        return None
    log = load_log(what, log_path)
    if log is None:
        return None
    check_addresses(what, log, input_name)
    results = results_of(log)
    if "--warn" in options:
        shown = located_lines(proc.stderr)
        with open(os.path.join(folder, input_name), "rb") as f:
            source_lines = f.read().split(b"\n")
        want = [(int(m["line"] or 0), character_column(source_lines, int(m["line"] or 0), int(m["column"] or 0)),
                 m["level"], m["text"], m["rule"]) for m, _ in shown]
        got = [(r["line"], r["column"], r["level"], r["text"], None if r["level"] == "error" and
                r["rule"] not in WARNINGS else r["rule"]) for r in results]
        if want != got:
            fail(what, "the log is not what standard error shows:\n  stderr %s\n  log    %s" % (want, got))
        elif caret_lengths:
            # The region the log gives is the stretch the caret line underlines.
            for (m, underlined), r in zip(shown, results):
                if underlined is not None and r["end"] and r["end"] - r["column"] != underlined:
                    fail(what, "%s:%s: region %d..%d, caret line %d long" % (
                        m["line"], m["column"], r["column"], r["end"], underlined))
    return results


WARNINGS = {"unreplaced", "in-string", "in-name", "in-remark", "go-to", "unused-label", "label-is-keyword"}


def apply_fixes(source, results):
    """The source with every fix of the log put in, the later places first."""
    lines = source.split(b"\n")
    edits = []
    for r in results:
        for fix in r["fixes"]:
            for change in fix["artifactChanges"]:
                for replacement in change["replacements"]:
                    region = replacement["deletedRegion"]
                    edits.append((region["startLine"], region["startColumn"], region["endColumn"],
                                  replacement["insertedContent"]["text"].encode()))
    for line, start, end, text in sorted(edits, reverse=True):
        row = lines[line - 1]
        lines[line - 1] = row[:byte_index(row, start)] + text + row[byte_index(row, end):]
    return b"\n".join(lines)


# Every kind of finding: targets without the marker (one after THEN, one after GO TO), a
# marker in a string and in a name, a label not found, a reference without a label, a
# duplicate, an unused label and one spelled like a keyword, bytes that are no UTF-8, and
# a target behind a character of three bytes (a log counts it as one column).
FINDINGS = (b"TOP:  PRINT \"GOTO TOP\"\n"
            b"      IF K = 0 THEN DONE\n"
            b"      GO TO TOP\n"
            b"      GOTO NOWHERE\n"
            b"      GOSUB\n"
            b"      PRINT \xff\xfeABXX TOP\n"
            b"CLS:  PRINT \"\xc3\xa9t\xc3\xa9\"\n"
            b"      PRINT \"\xe2\x82\xac\": IF K THEN TOP\n"
            b"TOP:  PRINT 2\n"
            b"DONE: END\n")


def main():
    binary, examples = sys.argv[1], sys.argv[2]
    option_sets = [[], ["--warn"], ["--warn", "--warn=error"], ["--warn", "-R", "--all-targets"], ["-E", "--warn"]]
    with tempfile.TemporaryDirectory(prefix="velprep-sarif-") as tmp:
        for name in sorted(os.listdir(examples)):
            if not name.endswith(".bas"):
                continue
            with open(os.path.join(examples, name), "rb") as f:
                data = f.read()
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
            for options in option_sets:
                check_run(binary, tmp, name, options, "%s %s" % (name, " ".join(options)))

        # Names a URI must escape, and an absolute one.
        for name in ["my prog:1.bas", "caf\xe9.bas", os.path.join(tmp, "abs dir", "x.bas")]:
            path = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(FINDINGS)
            results = check_run(binary, tmp, name, ["--warn"], "name %r" % name)
            if results is not None and len(results) < 8:
                fail("name %r" % name, "only %d results" % len(results))

        with open(os.path.join(tmp, "findings.bas"), "wb") as f:
            f.write(FINDINGS)
        results = check_run(binary, tmp, "findings.bas", ["--warn"], "findings", caret_lengths=True)
        if results is not None:
            if not any(r["end"] > r["column"] + 1 for r in results):
                fail("findings", "no region longer than one column")
            rules = {r["rule"] for r in results}
            for rule in ["unreplaced", "go-to", "in-string", "in-name", "label-not-found", "no-label",
                         "duplicate-label", "unused-label", "label-is-keyword"]:
                if rule not in rules:
                    fail("findings", "no %s result in %s" % (rule, sorted(rules)))
            fixed = [r for r in results if r["fixes"]]
            if sorted(r["rule"] for r in fixed) != ["go-to", "unreplaced", "unreplaced"]:
                fail("findings", "fixes on %s" % [r["rule"] for r in fixed])
            # The fixes put in: the two targets are replaced, and their warnings are gone.
            with open(os.path.join(tmp, "fixed.bas"), "wb") as f:
                f.write(apply_fixes(FINDINGS, results))
            after = check_run(binary, tmp, "fixed.bas", ["--warn"], "findings with the fixes")
            if after is not None and any(r["rule"] in ("unreplaced", "go-to") for r in after):
                fail("findings with the fixes", "still %s" % [r for r in after if r["fixes"]])
            with open(os.path.join(tmp, "out.bas"), "rb") as f:
                out = f.read()
            if (not re.search(rb"THEN +190\r", out) or not re.search(rb"GO TO +100\r", out)
                    or not re.search(rb"THEN +100\r", out)):
                fail("findings with the fixes", "targets not replaced:\n%s" % out.decode("latin-1"))
        # The warnings that are on by default, and nothing else but the diagnostics.
        results = check_run(binary, tmp, "findings.bas", [], "findings, default warnings")
        if results is not None:
            rules = {r["rule"] for r in results}
            if rules & {"unused-label", "label-is-keyword"} or "label-not-found" not in rules:
                fail("findings, default warnings", sorted(rules))
        # --warn=error: the warnings are errors.
        results = check_run(binary, tmp, "findings.bas", ["--warn=error"], "findings, --warn=error")
        if results is not None and any(r["level"] != "error" for r in results):
            fail("findings, --warn=error", [r for r in results if r["level"] != "error"])

        # An output over 30000 bytes (a finding of no line) and a byte 255 that a scrambled
        # file loses.
        with open(os.path.join(tmp, "big.bas"), "wb") as f:
            f.write(b"".join(b"PRINT \"%s\"\n" % (b"A" * 140) for _ in range(250)))
            f.write(b"PRINT \"\xff\"\n")
        for options, rule in [([], "output-size-limit"), (["-E"], "scrambled-loss")]:
            results = check_run(binary, tmp, "big.bas", options, "big %s" % options)
            if results is not None and rule not in {r["rule"] for r in results}:
                fail("big %s" % options, "no %s in %s" % (rule, results[:3]))

        # A program of many files: each file read is an artifact once, and a result names the
        # file its place stands in.
        os.makedirs(os.path.join(tmp, "lib"), exist_ok=True)
        with open(os.path.join(tmp, "main.bas"), "wb") as f:
            f.write(b'START: GOSUB TONE\n#include "lib/snd.bas"\n#include "lib/snd.bas"\nGOTO START\n')
        with open(os.path.join(tmp, "lib", "snd.bas"), "wb") as f:
            f.write(b"TONE_: PRINT 7\n  GOTO NOWHERE\n")
        what = "many files"
        results = check_run(binary, tmp, "main.bas", ["--directives"], what)
        log = load_log(what, os.path.join(tmp, "run.sarif"))
        if results is not None and log is not None:
            artifacts = [a["location"]["uri"] for a in log["runs"][0]["artifacts"]]
            if artifacts != ["main.bas", "lib/snd.bas"]:
                fail(what, "artifacts %s" % artifacts)
            missing = [r for r in results if r["rule"] == "label-not-found"]
            places = sorted((r["uri"], r["line"], r["column"]) for r in missing)
            if places != [("lib/snd.bas", 2, 8), ("lib/snd.bas", 2, 8), ("main.bas", 1, 14)]:
                fail(what, "label-not-found at %s" % places)
            indexes = {(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
                        r["locations"][0]["physicalLocation"]["artifactLocation"]["index"])
                       for r in log["runs"][0]["results"]}
            if any(artifacts[index] != uri for uri, index in indexes):
                fail(what, "artifact indexes %s" % sorted(indexes))

        # Directive errors: each a result of its own rule from the `#` of its line to the end
        # of the directive's text (blanks behind it left out), in the file the line stands in, in the order standard error shows them (check_run
        # compares them with the located lines under --warn).
        with open(os.path.join(tmp, "errors.bas"), "wb") as f:
            f.write(b'START: PRINT 1\n  #include "lib/none.bas"\n#include "lib/loop.bas"\n#endif \t\n'
                    b'  #ERROR stop \xc3\xa9t\xc3\xa9\nGOTO START\n')
        with open(os.path.join(tmp, "lib", "loop.bas"), "wb") as f:
            f.write(b'PRINT 2\n#include "../errors.bas"\n#ifdef NEVER\n')
        for options in [["--directives", "--warn"], ["--directives"]]:
            what = "directive errors %s" % " ".join(options)
            results = check_run(binary, tmp, "errors.bas", options, what)
            log = load_log(what, os.path.join(tmp, "run.sarif"))
            if results is None or log is None:
                continue
            rules = log["runs"][0]["tool"]["driver"]["rules"]
            rule = [r for r in rules if r["id"] == "directive-error"]
            if len(rule) != 1 or rule[0]["defaultConfiguration"]["level"] != "error":
                fail(what, "rule %s" % rule)
            got = [(r["uri"], r["line"], r["column"], r["end"], r["level"], r["text"]) for r in results
                   if r["rule"] == "directive-error"]
            # The columns of the log count characters: "été" is three.
            want = [("errors.bas", 2, 3, 26, "error", '"lib/none.bas" not found; looked in ./'),
                    ("lib/loop.bas", 2, 1, 25, "error",
                     '#include "../errors.bas" is a cycle: errors.bas -> lib/loop.bas -> lib/../errors.bas'),
                    ("lib/loop.bas", 3, 1, 13, "error", "#ifdef without #endif"),
                    ("errors.bas", 4, 1, 7, "error", "#endif without #ifdef"),
                    ("errors.bas", 5, 3, 18, "error", "stop \u00e9t\u00e9")]
            if got != want:
                fail(what, "directive errors\n  want %s\n  got  %s" % (want, got))
            if [r["rule"] for r in results[:len(want)]] != ["directive-error"] * len(want):
                fail(what, "the directive errors do not come first: %s" % [r["rule"] for r in results])
            artifacts = [a["location"]["uri"] for a in log["runs"][0]["artifacts"]]
            if artifacts != ["errors.bas", "lib/loop.bas"]:
                fail(what, "artifacts %s" % artifacts)
        # Without a directive error the rule is there and no result has it.
        results = check_run(binary, tmp, "main.bas", ["--directives", "--warn"], "many files, --warn")
        if results is not None and any(r["rule"] == "directive-error" for r in results):
            fail("many files, --warn", "a directive error in %s" % results)

    for f in failures:
        print("FAIL", f)
    print("sarif logs: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
