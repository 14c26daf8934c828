// The build task run for real: the process the extension hands to the editor, with the
// editor's variables filled in as the editor does, runs the velprep program of this
// repository's build (or the one named by $VELPREP) with no shell in between, and the
// problem matchers of package.json read its terminal.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { PROBLEM_MATCHERS, outputFor, taskProcess, velprepArguments } = require('../src/task');
const { problemMatcher, matchLine } = require('./support/manifest');
const { EXAMPLES, VELPREP, noVelprep: missing } = require('./support/repository');

// Fills in the editor's variables for the file open in the editor.
function editorVariables(args, openFile) {
  const values = {
    '${file}': openFile,
    '${fileDirname}': path.dirname(openFile),
    '${fileBasenameNoExtension}': path.basename(openFile, path.extname(openFile)),
  };
  return args.map((a) => a.replace(/\$\{\w+\}/g, (v) => values[v] ?? v));
}

// Runs the task as the editor would: the process with its arguments as they stand, in the
// folder `cwd`, and reads its terminal with the problem matchers that the task names. A
// relative file name of a problem is resolved against that folder, as the matchers'
// file location "autoDetect" does.
function runTask({ file, openFile, settings = {}, cwd }) {
  let { command, args } = taskProcess({ velprep: VELPREP, file, args: velprepArguments(settings) });
  if (openFile) args = editorVariables(args, openFile);
  const run = spawnSync(command, args, { cwd, encoding: 'utf8' });
  const lines = (run.stdout + run.stderr).split('\n').filter((l) => l !== '');
  const matchers = PROBLEM_MATCHERS.map((name) => problemMatcher(name.slice(1)));
  const problems = lines
    .flatMap((l) => matchers.map((m) => matchLine(m, l)).filter(Boolean))
    .map((p) => ({ ...p, file: path.resolve(cwd, p.file) }));
  return { status: run.status, lines, problems };
}

// A folder whose name has a blank, and a program in it whose name has a quote and a dollar,
// both of which a shell would take apart.
function programFolder(t, example, name = "it's $HOME.bas") {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velprep task '));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, name);
  fs.copyFileSync(path.join(EXAMPLES, example), file);
  return { folder, file };
}

test('the output file stands beside the program, its last extension replaced by .out', () => {
  const cases = [
    ['${file}', '${fileDirname}/${fileBasenameNoExtension}.out'],
    ['game.bas', 'game.out'],
    ['/home/me/GAME.BAS', '/home/me/GAME.out'],
    ['/home/me/game.v2.bas', '/home/me/game.v2.out'],
    ['/home/me/v1.0/game', '/home/me/v1.0/game.out'],
    ['/home/me/.bas', '/home/me/.bas.out'],
    ['${workspaceFolder}/src/game.bas', '${workspaceFolder}/src/game.out'],
  ];
  for (const [file, want] of cases) assert.equal(outputFor(file), want, file);
});

test('the process is velprep itself, with the program, its output file and the settings in order', () => {
  const cases = [
    [{}, ['--warn', '--warn=none']],
    [{ warnings: true }, ['--warn']],
    [{ warnings: true, options: ['-N1000', '--warn=no-unused-label'], extra: ['--caret=no'] }, ['--warn', '-N1000', '--warn=no-unused-label', '--caret=no']],
    [{ warnings: false, options: ['-R'], extra: ['--warn=unreplaced'] }, ['--warn', '--warn=none', '-R', '--warn=unreplaced']],
  ];
  for (const [settings, want] of cases) {
    const run = taskProcess({ velprep: '/opt/velprep', file: '/home/me/game.bas', args: velprepArguments(settings) });
    assert.deepEqual(run, { command: '/opt/velprep', args: ['/home/me/game.bas', '/home/me/game.out', ...want] }, JSON.stringify(settings));
  }
});

// Every problem of diagnostics.bas in the located form.
const diagnosticsProblems = [
  { line: '7', column: '26', severity: 'error', message: 'Label Not Found' },
  { line: '13', column: '1', severity: 'warning', code: 'unused-label' },
  { line: '16', column: '1', severity: 'error', message: 'Duplicate Label Found' },
  { line: '18', column: '5', severity: 'error', message: 'No Label' },
  { line: '20', column: '5', severity: 'error', message: 'Maximum Char. Per Line(160) Reached' },
  { line: '22', column: '7', severity: 'error', message: 'Maximum Line #(30000) Reached' },
];
const diagnosticsErrors = diagnosticsProblems.filter((p) => p.severity === 'error');

function assertProblems(run, file, want) {
  assert.equal(run.problems.length, want.length, run.lines.join('\n'));
  want.forEach((w, i) => {
    const p = run.problems[i];
    assert.equal(p.file, file);
    assert.deepEqual([p.line, p.column, p.severity, p.code], [w.line, w.column, w.severity, w.code], JSON.stringify(p));
    if (w.message) assert.ok(p.message.startsWith(w.message), JSON.stringify(p));
  });
}

test('the task on the open file with warnings: every problem once, at its line and column', { skip: missing }, (t) => {
  const { folder, file } = programFolder(t, 'diagnostics.bas');
  const run = runTask({ file: '${file}', openFile: file, settings: { warnings: true }, cwd: folder });
  assert.equal(run.status, 1, 'a run with errors fails the task');
  assertProblems(run, file, diagnosticsProblems);
  const written = fs.readFileSync(path.join(folder, "it's $HOME.out"));
  assert.deepEqual(written, fs.readFileSync(path.join(EXAMPLES, 'diagnostics.out')));
});

test('the warning switches of the settings choose the warnings; the errors are problems always', { skip: missing }, (t) => {
  const { folder, file } = programFolder(t, 'diagnostics.bas');
  const unused = diagnosticsProblems.filter((p) => p.code === 'unused-label');
  const cases = [
    [{ warnings: false }, diagnosticsErrors],
    [{ warnings: true, options: ['--warn=no-unused-label'] }, diagnosticsErrors],
    [{ warnings: true, extra: ['--warn=none'] }, diagnosticsErrors],
    [{ warnings: false, options: ['--warn=unused-label'] }, diagnosticsProblems],
    [{ warnings: false, extra: ['--warn=unused-label'] }, [...unused, ...diagnosticsErrors].sort((a, b) => a.line - b.line)],
  ];
  for (const [settings, want] of cases) {
    const run = runTask({ file, settings, cwd: folder });
    assert.equal(run.status, 1, run.lines.join('\n'));
    assertProblems(run, file, want);
  }
});

test('the task with a file named in tasks.json, relative to the folder it runs in', { skip: missing }, (t) => {
  const { folder, file } = programFolder(t, 'diagnostics.bas', 'diagnostics.bas');
  const run = runTask({ file: 'diagnostics.bas', settings: { warnings: true }, cwd: folder });
  assertProblems(run, file, diagnosticsProblems);
  assert.deepEqual(fs.readFileSync(path.join(folder, 'diagnostics.out')), fs.readFileSync(path.join(EXAMPLES, 'diagnostics.out')));

  const { folder: clean } = programFolder(t, 'hello.bas', 'hello.bas');
  const quiet = runTask({ file: 'hello.bas', settings: { warnings: true }, cwd: clean });
  assert.equal(quiet.status, 0, quiet.lines.join('\n'));
  assert.deepEqual(quiet.problems, []);
  assert.deepEqual(fs.readFileSync(path.join(clean, 'hello.out')), fs.readFileSync(path.join(EXAMPLES, 'hello.out')));
});

test('the task passes the options to velprep', { skip: missing }, (t) => {
  const { folder, file } = programFolder(t, 'hello.bas');
  const run = runTask({ file, settings: { options: ['-N1000', '-I5'] }, cwd: folder });
  assert.equal(run.status, 0, run.lines.join('\n'));
  const numbers = fs
    .readFileSync(path.join(folder, "it's $HOME.out"), 'latin1')
    .split('\r\n')
    .filter((l) => l !== '')
    .map((l) => l.split(' ')[0]);
  assert.deepEqual(numbers.slice(0, 3), ['1000', '1005', '1010']);
});

test('the task reads the caret form: the input lines shown under the messages give no problem', { skip: missing }, (t) => {
  const { folder, file } = programFolder(t, 'hello.bas', 'caret.bas');
  // A string that reads like a located message, shown again under each message of its line.
  fs.writeFileSync(file, 'A: PRINT "x.bas:1: error: GOTO NOWHERE"\n  IF K THEN A\n');
  const run = runTask({ file, settings: { warnings: true }, cwd: folder });
  assert.ok(run.lines.some((l) => l.includes(' | A: PRINT')), run.lines.join('\n'));
  assert.deepEqual(
    run.problems.map((p) => [p.file, p.line, p.column, p.severity, p.code]),
    [
      [file, '1', '1', 'warning', 'unused-label'],
      [file, '1', '27', 'warning', 'in-string'],
      [file, '1', '32', 'error', undefined],
      [file, '2', '13', 'warning', 'unreplaced'],
    ],
    run.lines.join('\n'),
  );
});
