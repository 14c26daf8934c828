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
const { root, velprep, unscramble, loadWasmVelprep } = require("./wasm_core.js");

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

function unscrambled(dir, bytes, name) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const ran = spawnSync(unscramble, [file, `${file}.txt`], { encoding: "buffer" });
  assert.strictEqual(ran.status, 0, `velprep-unscramble ${name}: ${ran.stderr}`);
  return fs.readFileSync(`${file}.txt`);
}

test("the WebAssembly build answers as the command line, byte for byte", async (t) => {
  assert.ok(fs.existsSync(velprep), `no native velprep at ${velprep}`);
  const wasm = await loadWasmVelprep();
  assert.ok(programs.length >= 40, `only ${programs.length} programs found`);
  for (const program of programs) {
    await t.test(program, () => {
      const name = path.basename(program);
      const input = fs.readFileSync(path.join(root, program));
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
