// The grammar against velprep itself: on whole programs, the words that the grammar shows
// as label definitions are the labels that velprep binds, as its source map lists them,
// and the words it shows as references are those velprep reads as labels, at the same
// line and column.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { loadGrammar, piecesWithScope } = require('./support/scopes');
const { EXAMPLES, VELPREP, noVelprep } = require('./support/repository');

const GRAMMAR_FILE = path.join(__dirname, '..', 'syntaxes', 'velbasic.tmLanguage.json');

// Runs velprep on a program with the given extra arguments, in a folder of its own; gives
// the folder and standard error.
function runVelprep(t, program, extra) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velprep-reading-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const source = path.join(folder, 'prog.bas');
  fs.writeFileSync(source, program, 'latin1');
  const run = spawnSync(VELPREP, [source, path.join(folder, 'prog.out'), ...extra(folder)], { encoding: 'latin1' });
  assert.ok(run.status === 0 || run.status === 1, `velprep ended with ${run.status}: ${run.stdout}${run.stderr}`);
  return { folder, stderr: run.stderr };
}

// The labels of velprep's source map for a program, every label bound to a statement, and
// the last input line that gave a statement.
function sourceMap(t, program) {
  const { folder } = runVelprep(t, program, (f) => [`--map=${path.join(f, 'prog.map')}`]);
  const rows = fs
    .readFileSync(path.join(folder, 'prog.map'), 'latin1')
    .split('\n')
    .slice(1)
    .filter(Boolean)
    .map((row) => row.split('\t'));
  return {
    labels: rows.flatMap((row) => row[2].split(' ').filter(Boolean)),
    lastLine: Math.max(...rows.map((row) => Number(row[1]))),
  };
}

// Lines where labels and statement text are easy to tell apart wrongly: a tab or a blank
// in the wrong place, a single word against a colon, a word that starts with a digit, a
// label that waits for a later statement, REM against a label's colon.
const tricky = [
  'CLS:PRINT "TITLE"',
  '\tTABBED: PRINT "A TAB IN FRONT"',
  'SPACED : PRINT "A BLANK BEFORE THE COLON"',
  '10A:PRINT "A WORD THAT STARTS WITH A DIGIT"',
  '  _START:',
  'NOTE:REM a remark behind the colon',
  'REM: X = 1',
  '   INDENTED: PRINT X: INNER: PRINT Y',
  'LOOP:  GOTO LOOP',
  'PRINT "LAST:"',
  '',
].join('\n');

const programs = [
  ...fs
    .readdirSync(EXAMPLES)
    .filter((n) => n.endsWith('.bas'))
    .sort()
    .map((name) => ({ name, text: fs.readFileSync(path.join(EXAMPLES, name), 'latin1') })),
  { name: 'tricky lines', text: tricky },
];

async function grammar() {
  return loadGrammar(JSON.parse(fs.readFileSync(GRAMMAR_FILE, 'utf8')));
}

test('the label definitions of the grammar are the labels velprep binds', { skip: noVelprep }, async (t) => {
  const g = await grammar();
  for (const program of programs) {
    await t.test(program.name, (t) => {
      const map = sourceMap(t, program.text);
      assert.ok(map.labels.length > 0, 'velprep bound no label');
      // Labels behind the last statement (a limit stopped the reading) are bound to nothing.
      const coloured = piecesWithScope(g, program.text, 'entity.name.label.definition')
        .filter((p) => p.line <= map.lastLine)
        .map((p) => p.text);
      // A label defined twice is bound once: compare the names.
      assert.deepEqual([...new Set(coloured)].sort(), [...new Set(map.labels)].sort());
    });
  }
});

// References in every form velprep reads, to labels that the program does not define, so
// that velprep reports each one with its line, column and name under --warn. A remark
// hides one; REM glued to a colon or a quote does not.
const references = [
  'GOTO ALPHA',
  'goto beta: GOSUB GAMMA',
  'IF A THEN GOTO DELTA ELSE GOSUB EPSILON',
  'ON K GOTO ZETA,XX ETA,XX THETA',
  'IF K THENXX IOTA',
  'IF K THEN XXKAPPA',
  'XXX LAMBDA',
  'PRINT "GOTO MU"',
  'CALL GOTOXY(1, 2)',
  'GOTO\tNU',
  '   GOSUB    XI:PRINT',
  'PRINT X     REM GOTO OMICRON',
  'X = 1:REM GOTO PI',
  'PRINT "A"REM GOTO RHO',
  '  SIGMA_1: GOTO TAU',
  'GOTO 100',
  'MAXX = 5',
  'GOTO REM',
  'ON K GOTO UPSILON,PHI',
  '',
].join('\n');

test('the references of the grammar are the labels velprep reads', { skip: noVelprep }, async (t) => {
  const { stderr } = runVelprep(t, references, () => ['--warn']);
  const read = [...stderr.matchAll(/^.*:(\d+):(\d+): error: Label Not Found: ([A-Za-z0-9_]+)$/gm)].map(
    (m) => `${m[1]}:${m[2]} ${m[3]}`,
  );
  assert.ok(read.length > 0, stderr);
  const coloured = piecesWithScope(await grammar(), references, 'entity.name.label.reference').map(
    (p) => `${p.line}:${p.column} ${p.text}`,
  );
  assert.deepEqual(coloured, read);
});
