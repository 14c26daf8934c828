// The WebAssembly build gives the answers of the command line: every example and every
// corpus program, as they are, under a set of command lines, through the module under
// Node and through the native velprep. Output bytes, standard output, standard error
// (the located diagnostics of --warn among them), the map and the exit status must be
// the same, byte for byte. A scrambled file holds a key drawn from the clock, so its
// two copies are compared decoded by velprep-unscramble, and by size.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { root, velprep, unscramble, importer, loadWasmVelprep } = require("./wasm_core.js");

const programs = [
  ...fs.readdirSync(path.join(root, "examples")).filter((n) => n.endsWith(".bas")).map((n) => `examples/${n}`),
  ...fs
    .readdirSync(path.join(root, "tests/corpus/programs"))
    .filter((n) => /\.bas$/i.test(n))
    .map((n) => `tests/corpus/programs/${n}`),
].sort();

// The options after the two file names; NAME stands for the program's own name.
const commandLines = [
  [],
  ["-R"],
  ["-W"],
  ["-R", "-W"],
  ["-N1000", "-I5"],
  ["-n7", "-i3", "-r"],
  ["--warn"],
  ["--warn=no-unused-label", "--warn=error"],
  ["--stats"],
  ["--all-targets", "--warn"],
  ["--help"],
  ["--version"],
  ["--map=NAME.map"],
  ["-E"],
  ["-E", "--warn", "-N32000"],
  ["-Q"],
  ["--warn=nothing"],
  ["--map=NAME"],
];

function runNative(dir, name, options) {
  const args = [name, `${name}.out`, ...options];
  const ran = spawnSync(velprep, args, { cwd: dir, encoding: "buffer" });
  assert.strictEqual(ran.error, undefined, `${velprep}: ${ran.error}`);
  const read = (file) => (fs.existsSync(path.join(dir, file)) ? fs.readFileSync(path.join(dir, file)) : null);
  return { status: ran.status, console: ran.stdout, errors: ran.stderr, output: read(`${name}.out`), map: read(`${name}.map`) };
}

// A place of the module's run as the command line writes it on standard error.
function locatedLine(file, place, warningsAreErrors) {
  if (place.warning) {
    const [severity, flag] = warningsAreErrors ? ["error", "-Werror="] : ["warning", "-W"];
    return `${file}:${place.line}:${place.column}: ${severity}: ${place.text} [${flag}${place.name}]`;
  }
  if (place.line === 0) return `${file}: error: ${place.text}`;
  if (place.column === 0) return `${file}:${place.line}: error: ${place.text}`;  // a byte that -E loses
  return `${file}:${place.line}:${place.column}: error: ${place.text}`;
}

function unscrambled(dir, bytes, name) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const ran = spawnSync(unscramble, [file, `${file}.txt`], { encoding: "buffer" });
  assert.strictEqual(ran.status, 0, `velprep-unscramble ${name}: ${ran.stderr}`);
  return fs.readFileSync(`${file}.txt`);
}

// The corpus program in labelled form, as the corpus tests make it with velprep-import
// (with markers), or null when velprep-import refuses it.
function labelled(program) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-import-"));
  try {
    const ran = spawnSync(importer, [path.join(root, program), path.join(dir, "labelled.bas")], { encoding: "buffer" });
    assert.ok(ran.status === 0 || ran.status === 1, `velprep-import ${program}: exit ${ran.status}: ${ran.stderr}`);
    return ran.status === 0 ? fs.readFileSync(path.join(dir, "labelled.bas")) : null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test("the WebAssembly build answers as the command line, byte for byte", async (t) => {
  assert.ok(fs.existsSync(velprep), `no native velprep at ${velprep}`);
  assert.ok(fs.existsSync(importer), `no velprep-import at ${importer}`);
  const wasm = await loadWasmVelprep();
  assert.ok(programs.length >= 40, `only ${programs.length} programs found`);
  const runs = [];
  for (const program of programs) {
    runs.push({ what: program, name: path.basename(program), input: fs.readFileSync(path.join(root, program)) });
    if (!program.startsWith("tests/corpus/")) continue;
    const input = labelled(program);
    if (input !== null) runs.push({ what: `${program} in labelled form`, name: path.basename(program), input });
  }
  assert.ok(runs.length >= programs.length + 20, `velprep-import converted only ${runs.length - programs.length} corpus programs`);
  for (const { what: program, name, input } of runs) {
    await t.test(program, () => {
      for (const line of commandLines) {
        const options = line.map((option) => option.replace("NAME", name));
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-wasm-"));
        try {
          fs.writeFileSync(path.join(dir, name), input);
          const native = runNative(dir, name, options);
          const web = wasm.run(new Uint8Array(input), [name, `${name}.out`, ...options]);
          const what = `${program} ${options.join(" ")}`;
          assert.strictEqual(web.status, native.status, `${what}: exit status`);
          assert.strictEqual(Buffer.from(web.console).toString("latin1"), native.console.toString("latin1"), `${what}: standard output`);
          assert.strictEqual(Buffer.from(web.errors).toString("latin1"), native.errors.toString("latin1"), `${what}: standard error`);
          // The places the page lists and marks are the command line's located lines
          // (those that begin with the file's name; a source line and its caret follow
          // each): its warnings on every command line, and with --warn every one.
          const located = native.errors.toString("utf8").split("\n").filter((l) => l.startsWith(`${name}:`));
          const placed = web.places.map((place) => locatedLine(name, place, options.includes("--warn=error")));
          const isWarning = (l) => / \[-W(error=)?[a-z-]+\]$/.test(l);
          assert.deepStrictEqual(placed.filter(isWarning), located.filter(isWarning), `${what}: the warnings placed`);
          if (options.includes("--warn")) assert.deepStrictEqual(placed.slice().sort(), located.slice().sort(), `${what}: the places`);
          if (native.output === null) {
            assert.strictEqual(web.output.length, 0, `${what}: an output where the command line writes none`);
            continue;
          }
          if (options.includes("-E")) {
            assert.strictEqual(web.output.length, native.output.length, `${what}: scrambled size`);
            assert.deepStrictEqual(unscrambled(dir, web.output, "web.bin"), unscrambled(dir, native.output, "native.bin"), `${what}: scrambled text`);
          } else {
            assert.ok(Buffer.from(web.output).equals(native.output), `${what}: output bytes`);
          }
          if (native.map !== null) assert.strictEqual(web.map, native.map.toString("utf8"), `${what}: map`);
        } finally {
          fs.rmSync(dir, { recursive: true, force: true });
        }
      }
    });
  }
});

// A program of many files: the files the page holds answer the #include lines as the same
// files on the disk answer the command line's, and each place names its file.
test("the WebAssembly build includes the files it is given as the command line includes files", async () => {
  const web = await loadWasmVelprep();
  const files = [
    { path: "lib/screen.bas", bytes: "#include \"colours.bas\"\nTITLE:  PRINT \"TITLE\"\n        GOTO NOWHERE\n" },
    { path: "lib/colours.bas", bytes: "UNUSED: PRINT \"COLOURS\"\n" },
    { path: "sound.bas", bytes: "CHIME:  PRINT CHR$(7);\n        RETURN\n" },
  ];
  const input = "START:  GOSUB TITLE\n#include \"sound.bas\"\n#include \"lib/screen.bas\"\n#include \"missing.bas\"\n";
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-files-"));
  try {
    fs.mkdirSync(path.join(dir, "lib"));
    for (const file of files) fs.writeFileSync(path.join(dir, file.path), file.bytes);
    fs.writeFileSync(path.join(dir, "main.bas"), input);
    for (const options of [["--directives"], ["--directives", "--warn", "--map=main.bas.map"], []]) {
      const native = runNative(dir, "main.bas", options);
      const run = web.run(new TextEncoder().encode(input), ["main.bas", "main.bas.out", ...options], files);
      const what = options.join(" ");
      assert.strictEqual(run.status, native.status, `${what}: exit status`);
      assert.strictEqual(Buffer.from(run.console).toString("latin1"), native.console.toString("latin1"), `${what}: standard output`);
      assert.strictEqual(Buffer.from(run.errors).toString("latin1"), native.errors.toString("latin1"), `${what}: standard error`);
      assert.ok(Buffer.from(run.output).equals(native.output), `${what}: output bytes`);
      if (options.includes("--warn")) {
        assert.strictEqual(run.map, native.map.toString("utf8"), `${what}: map`);
        assert.deepStrictEqual(run.places.map((p) => `${p.file}:${p.line}:${p.column}`),
          ["main.bas:1:1", "main.bas:4:1", "lib/screen.bas:3:14"], `${what}: the places name their files`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
