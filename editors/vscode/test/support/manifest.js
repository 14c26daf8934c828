// The extension's package.json and its problem matchers as the editor applies them.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'package.json'), 'utf8'));

function problemMatcher(name) {
  const matcher = manifest.contributes.problemMatchers.find((m) => m.name === name);
  if (!matcher) throw new Error(`package.json contributes no problem matcher "${name}"`);
  return matcher;
}

// The problem that a matcher makes of one console line, with the fields its pattern
// names, or null when the line does not match.
function matchLine(matcher, line) {
  const m = new RegExp(matcher.pattern.regexp).exec(line);
  if (!m) return null;
  const problem = {};
  for (const field of ['file', 'line', 'column', 'severity', 'message', 'code']) {
    const group = matcher.pattern[field];
    if (group !== undefined && m[group] !== undefined) problem[field] = m[group];
  }
  return problem;
}

module.exports = { manifest, problemMatcher, matchLine };
