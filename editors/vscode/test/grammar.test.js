// The TextMate grammar against the fixtures in test/fixtures, and proof that the fixtures
// notice a grammar that colours one of velprep's rules wrongly.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadGrammar, checkFixture } = require('./support/scopes');

const GRAMMAR_FILE = path.join(__dirname, '..', 'syntaxes', 'velbasic.tmLanguage.json');
const FIXTURES = path.join(__dirname, 'fixtures');

function readGrammar() {
  return JSON.parse(fs.readFileSync(GRAMMAR_FILE, 'utf8'));
}

function fixtures() {
  const names = fs.readdirSync(FIXTURES).filter((n) => n.endsWith('.txt')).sort();
  assert.ok(names.length > 0, `no fixtures in ${FIXTURES}`);
  return names.map((name) => ({ name, text: fs.readFileSync(path.join(FIXTURES, name), 'utf8') }));
}

async function problemsOf(rawGrammar) {
  const grammar = await loadGrammar(rawGrammar);
  return fixtures().flatMap(({ name, text }) => checkFixture(grammar, text, name));
}

test('the grammar colours every fixture line as velprep reads it', async (t) => {
  const grammar = await loadGrammar(readGrammar());
  for (const { name, text } of fixtures()) {
    await t.test(name, () => {
      assert.deepEqual(checkFixture(grammar, text, name), []);
    });
  }
});

// Each change below breaks one rule of the language; the fixtures must report it.
function replaceIn(rule, key, from, to) {
  assert.ok(rule[key].includes(from), `the grammar's ${key} no longer holds ${from}`);
  rule[key] = rule[key].replace(from, to);
}

const wrongGrammars = [
  {
    what: 'a tab may stand in front of a label',
    change: (g) => replaceIn(g.repository['label-definition'].patterns[0], 'match', '^ *', '^[ \\t]*'),
  },
  {
    what: 'REM directly behind a label colon is plain text',
    change: (g) => replaceIn(g.repository['label-definition'].patterns[0], 'match', '((?i:(rem))', '((?!)(?i:(rem))'),
  },
  {
    what: 'a word that starts with a digit ends at its first non-digit',
    change: (g) => replaceIn(g.repository['label-definition'].patterns[1], 'match', '[^ \\t\\x0B\\f\\r\\n]*', '[0-9]*'),
  },
  {
    what: 'REM against a colon starts a remark',
    change: (g) => replaceIn(g.repository.remark, 'match', '(?<![^ \\t\\x0B\\f\\r])', '\\b'),
  },
  {
    what: 'a remark ends at the next colon',
    change: (g) => replaceIn(g.repository.remark, 'match', '.*', '[^:]*'),
  },
  {
    what: 'a string runs on to the next line when its quote is not closed',
    change: (g) => replaceIn(g.repository.string, 'end', '(")|$', '(")'),
  },
  {
    what: 'references inside strings are not shown',
    change: (g) => {
      g.repository.string.patterns = [];
    },
  },
  {
    what: 'the label is read right behind the marker',
    change: (g) => replaceIn(g.repository.references.patterns[1], 'match', '[^"\\n][ ', '[ '),
  },
  {
    what: 'GOTO is a keyword only as a word of its own',
    change: (g) => replaceIn(g.repository.references.patterns[0], 'match', '(?i:(goto)|(gosub))', '\\b(?i:(goto)|(gosub))\\b'),
  },
  {
    what: 'a REM behind GOTO is taken for its label',
    change: (g) => replaceIn(g.repository.references.patterns[0], 'match', '(?!(?i:rem)', '(?!(?!)'),
  },
  {
    what: 'keywords are found inside longer names',
    change: (g) => {
      for (const rule of g.repository.keywords.patterns) replaceIn(rule, 'match', '\\b', '');
    },
  },
];

test('the fixtures fail on a grammar that breaks a rule', async (t) => {
  for (const { what, change } of wrongGrammars) {
    await t.test(what, async () => {
      const grammar = readGrammar();
      change(grammar);
      assert.notDeepEqual(await problemsOf(grammar), [], 'the fixtures did not notice');
    });
  }
});
