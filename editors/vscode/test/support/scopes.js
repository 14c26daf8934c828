// Reads grammar fixtures and checks a grammar against them with vscode-textmate and
// vscode-oniguruma, the engine that VS Code colours with.
//
// A fixture holds source lines, each written behind "> ", and under each one assertion
// lines: carets under the characters, then the scopes those characters carry, outermost
// first and without the ".velbasic" ending. Every character must carry exactly the
// scopes of the assertions that cover it, in the order the assertions are written; a
// character that no assertion covers must carry none. Lines starting with "#" are notes.
// The lines of one fixture are coloured one after the other, as in an editor, so that a
// construct left open on one line shows on the next.
'use strict';

const fs = require('node:fs');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const ROOT = 'source.velbasic';
const ENDING = '.velbasic';

let onigurumaLoaded;
function onigLib() {
  onigurumaLoaded ??= oniguruma.loadWASM(fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')));
  return onigurumaLoaded.then(() => ({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }));
}

// Loads a grammar given as a parsed JSON object.
async function loadGrammar(rawGrammar) {
  const registry = new textmate.Registry({
    onigLib: onigLib(),
    loadGrammar: async (scopeName) =>
      scopeName === ROOT ? textmate.parseRawGrammar(JSON.stringify(rawGrammar), 'grammar.json') : null,
  });
  const grammar = await registry.loadGrammar(ROOT);
  if (!grammar) throw new Error(`the grammar does not define ${ROOT}`);
  return grammar;
}

// The source lines of a fixture with their assertions; throws on a malformed fixture.
function parseFixture(text, name) {
  const lines = [];
  text.split('\n').forEach((raw, index) => {
    const where = `${name}:${index + 1}`;
    if (raw.startsWith('> ')) {
      lines.push({ where, source: raw.slice(2), assertions: [] });
      return;
    }
    if (raw.trim() === '' || raw.startsWith('#')) return;
    const match = /^( *)(\^+(?: +\^+)*) +(\S.*)$/.exec(raw);
    if (!match || lines.length === 0) throw new Error(`${where}: neither a source line, an assertion nor a note`);
    const line = lines[lines.length - 1];
    const scopes = match[3].trim().split(/ +/);
    for (const run of match[2].matchAll(/\^+/g)) {
      const from = match[1].length + run.index - 2;
      const to = from + run[0].length;
      if (from < 0 || to > line.source.length) throw new Error(`${where}: carets outside the source line`);
      line.assertions.push({ from, to, scopes });
    }
  });
  return lines;
}

function shortScope(scope) {
  return scope.endsWith(ENDING) ? scope.slice(0, -ENDING.length) : scope;
}

// Colours every source line of a fixture and returns one text for every run of characters
// whose scopes differ from the assertions; an empty list when the grammar meets them all.
function checkFixture(grammar, text, name) {
  const problems = [];
  let state = textmate.INITIAL;
  for (const line of parseFixture(text, name)) {
    const result = grammar.tokenizeLine(line.source, state);
    state = result.ruleStack;
    const got = new Array(line.source.length).fill('');
    for (const token of result.tokens) {
      const scopes = token.scopes.filter((s) => s !== ROOT).map(shortScope).join(' ');
      for (let i = token.startIndex; i < Math.min(token.endIndex, got.length); i++) got[i] = scopes;
    }
    const want = new Array(line.source.length).fill('');
    for (const a of line.assertions) {
      for (let i = a.from; i < a.to; i++) want[i] = [want[i], ...a.scopes].join(' ').trim();
    }
    for (let i = 0; i < got.length; ) {
      if (got[i] === want[i]) {
        i++;
        continue;
      }
      let end = i + 1;
      while (end < got.length && got[end] === got[i] && want[end] === want[i]) end++;
      problems.push(
        `${line.where}: ${JSON.stringify(line.source.slice(i, end))} at column ${i + 1}: ` +
          `wanted [${want[i]}], got [${got[i]}]`,
      );
      i = end;
    }
  }
  return problems;
}

// The pieces of a whole program that carry the given scope (without the ending), each with
// its line and column counted from 1. Pieces of one scope that touch are one piece.
function piecesWithScope(grammar, program, scope) {
  const pieces = [];
  let state = textmate.INITIAL;
  program.split('\n').forEach((source, index) => {
    const result = grammar.tokenizeLine(source, state);
    state = result.ruleStack;
    let last = null;
    for (const token of result.tokens) {
      if (!token.scopes.map(shortScope).includes(scope)) {
        last = null;
        continue;
      }
      const text = source.slice(token.startIndex, token.endIndex);
      if (last) last.text += text;
      else pieces.push((last = { line: index + 1, column: token.startIndex + 1, text }));
    }
  });
  return pieces;
}

module.exports = { loadGrammar, checkFixture, parseFixture, piecesWithScope };
