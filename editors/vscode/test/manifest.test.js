// What package.json promises the editor: the warning matcher reads the FILE:LINE:COLUMN
// form, the options setting accepts exactly the forms of velprep's command line, and the
// guide shows the settings as they are.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { manifest, problemMatcher, matchLine } = require('./support/manifest');

test('the warning matcher reads warnings and errors in the FILE:LINE:COLUMN form', () => {
  const cases = [
    {
      line: '/home/me/my game.bas:12:7: warning: GOTO inside a string is replaced too [-Win-string]',
      want: {
        file: '/home/me/my game.bas',
        line: '12',
        column: '7',
        severity: 'warning',
        message: 'GOTO inside a string is replaced too',
        code: 'in-string',
      },
    },
    {
      line: 'prog.bas:3:1: warning: label LOOP is never used [-Wunused-label]',
      want: { file: 'prog.bas', line: '3', column: '1', severity: 'warning', message: 'label LOOP is never used', code: 'unused-label' },
    },
    {
      line: '/home/me/game.bas:7:26: error: Label Not Found: REORDR',
      want: { file: '/home/me/game.bas', line: '7', column: '26', severity: 'error', message: 'Label Not Found: REORDR' },
    },
    {
      line: 'prog.bas:40: error: a byte 255 cuts the rest of this line from the scrambled file',
      want: { file: 'prog.bas', line: '40', severity: 'error', message: 'a byte 255 cuts the rest of this line from the scrambled file' },
    },
    {
      line: 'prog.bas:2:23: error: label DONE after THEN is not replaced by a line number; write XX in front of it [-Werror=unreplaced]',
      want: {
        file: 'prog.bas',
        line: '2',
        column: '23',
        severity: 'error',
        message: 'label DONE after THEN is not replaced by a line number; write XX in front of it',
        code: 'unreplaced',
      },
    },
    // The caret form: below a located message, the input line behind its number and a bar,
    // and the caret under the place. Neither is a problem, whatever the line holds.
    { line: '    1 | A: PRINT "x.bas:1: error: GOTO NOWHERE"', want: null },
    { line: '      |                                ^~~~~~~', want: null },
    { line: '123456 | X$ = "y.bas:2:3: warning: w [-Win-string]"', want: null },
    { line: 'Reading File...', want: null },
    { line: '/home/me/game.bas: **Error**  Label Not Found!  Input File Line # 7', want: null },
    { line: 'Total Errors:  0', want: null },
  ];
  for (const c of cases) {
    assert.deepEqual(matchLine(problemMatcher('velprep-warning'), c.line), c.want, c.line);
  }
});

test('the console matcher takes the file, the message and the input line', () => {
  const cases = [
    {
      line: '/home/me/game.bas: **Error**  Label Not Found!  Input File Line # 7',
      want: { file: '/home/me/game.bas', message: 'Label Not Found', line: '7' },
    },
    {
      line: '/home/me/game.bas: ?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # 601',
      want: { file: '/home/me/game.bas', message: 'Maximum Number Of Ouput Lines Reached(600)', line: '601' },
    },
    { line: '/home/me/game.bas: Total Errors:  1', want: null },
    { line: '/home/me/game.bas: **Error** Maximum Output File Size Reached(30000 Bytes)!', want: null },
  ];
  for (const c of cases) {
    assert.deepEqual(matchLine(problemMatcher('velprep'), c.line), c.want, c.line);
  }
});

test('velprep.options accepts the command line forms of -N, -I, -R, -W, -E and the warning switches only', () => {
  const pattern = new RegExp(manifest.contributes.configuration.properties['velprep.options'].items.pattern);
  const accepted = ['-N100', '-I5', '-N007', '-N12x', '-R', '-w', '/W', '-E', '-e', '+r',
    '--warn', '--warn=unused-label', '--warn=no-unused-label', '--warn=no-in-string', '--warn=go-to',
    '--warn=none', '--warn=error'];
  const refused = ['-N', '-I', '-N-5', '-Nx5', '-RW', '-R1', '-Ex', '-X', '-', '',
    '-warn', '--warn=', '--warn=no-', '--warn=-x', '--warn=x-', '--warn=a--b', '--warn=no-NAME', '--warns',
    '--warn unused-label', '--map=x.map', '--stats'];
  for (const o of accepted) assert.ok(pattern.test(o), `${o} should be accepted`);
  for (const o of refused) assert.ok(!pattern.test(o), `${o} should be refused`);
});

test('docs/editors.md shows every setting of the extension with its default', () => {
  const page = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'docs', 'editors.md'), 'utf8');
  const block = /```jsonc\n(\{\n  \/\/ The language server[\s\S]*?)```/.exec(page);
  assert.ok(block, 'docs/editors.md: no jsonc block of settings');
  const shown = JSON.parse(block[1].replace(/^ *\/\/.*\n/gm, ''));
  const defaults = Object.fromEntries(
    Object.entries(manifest.contributes.configuration.properties).map(([key, p]) => [key, p.default]),
  );
  assert.deepEqual(shown, defaults);
});
