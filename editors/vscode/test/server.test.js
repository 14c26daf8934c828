// The real velprep-lsp started as the extension starts it, spoken to with the protocol
// library under the extension's client: the initializationOptions and the settings
// section that the client sends must reach the server. Uses the server of this
// repository's build, or the one named by $VELPREP_LSP.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const protocol = require('vscode-languageserver-protocol/node');
const { SECTION, serverCommand, initializationOptions, watchedFilesGlob } = require('../src/server');
const { manifest } = require('./support/manifest');
const { REPOSITORY, EXAMPLES } = require('./support/repository');

const SERVER = process.env.VELPREP_LSP || path.join(REPOSITORY, 'build', 'src', 'lsp', 'velprep-lsp');
// The server is part of the tree when its sources are; then it must have been built.
const missing = !fs.existsSync(SERVER) && !fs.existsSync(path.join(REPOSITORY, 'src', 'lsp')) && 'no velprep-lsp in this tree';

// What the editor answers for the section: every setting of package.json at its default,
// nested at its dots, with the given values in place.
function section(values) {
  const out = {};
  for (const [key, p] of Object.entries(manifest.contributes.configuration.properties)) {
    const parts = key.split('.').slice(1);
    let at = out;
    for (const part of parts.slice(0, -1)) at = at[part] ??= {};
    at[parts.at(-1)] = key in values ? values[key] : p.default;
  }
  return out;
}

// Starts the server with the given settings and answers its configuration requests from
// `settings.current`, as the editor does.
async function startServer(t, settings) {
  const { command, args } = serverCommand({ serverPath: SERVER, options: settings.current['velprep.options'] });
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = protocol.createProtocolConnection(
    new protocol.StreamMessageReader(child.stdout),
    new protocol.StreamMessageWriter(child.stdin),
  );
  connection.onRequest(protocol.ConfigurationRequest.type, (params) =>
    params.items.map((item) => (item.section === SECTION ? section(settings.current) : null)),
  );
  const diagnostics = new Map();
  const waiting = [];
  connection.onNotification(protocol.PublishDiagnosticsNotification.type, (params) => {
    diagnostics.set(params.uri, params.diagnostics);
    waiting.filter((w) => w.uri === params.uri).forEach((w) => w.resolve(params.diagnostics));
  });
  connection.listen();
  t.after(async () => {
    await connection.sendRequest(protocol.ShutdownRequest.type).catch(() => {});
    connection.sendNotification(protocol.ExitNotification.type);
    connection.dispose();
  });
  const { capabilities } = await connection.sendRequest(protocol.InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    capabilities: { workspace: { configuration: true, didChangeConfiguration: { dynamicRegistration: false } } },
    initializationOptions: initializationOptions({
      options: settings.current['velprep.options'],
      inlayHints: settings.current['velprep.inlayHints'],
    }),
  });
  connection.sendNotification(protocol.InitializedNotification.type, {});
  return {
    connection,
    capabilities,
    // Opens a file of the examples, or a file at its full path.
    open(example) {
      const file = path.resolve(EXAMPLES, example);
      const uri = pathToFileURL(file).href;
      const next = new Promise((resolve) => waiting.push({ uri, resolve }));
      connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
        textDocument: { uri, languageId: 'velbasic', version: 1, text: fs.readFileSync(file, 'utf8') },
      });
      return { uri, diagnostics: next };
    },
    // The next diagnostics published for the URI.
    nextDiagnostics(uri) {
      return new Promise((resolve) => waiting.push({ uri, resolve }));
    },
    // The inlay hints of the whole document, each as "LINE:CHARACTER LABEL".
    async inlayHints(uri) {
      const range = { start: { line: 0, character: 0 }, end: { line: 1000, character: 0 } };
      const hints = await connection.sendRequest(protocol.InlayHintRequest.type, { textDocument: { uri }, range });
      return (hints || []).map((h) => `${h.position.line}:${h.position.character} ${h.label}`);
    },
    async hoverText(uri, line, character) {
      const hover = await connection.sendRequest(protocol.HoverRequest.type, { textDocument: { uri }, position: { line, character } });
      const parts = [].concat(hover ? hover.contents : []);
      return parts.map((p) => (typeof p === 'string' ? p : p.value)).join('\n');
    },
  };
}

test('the server reports a missing label of the opened program at its line', { skip: missing, timeout: 30000 }, async (t) => {
  const server = await startServer(t, { current: { 'velprep.options': [] } });
  const { diagnostics } = server.open('diagnostics.bas');
  const errors = (await diagnostics).filter((d) => d.severity === protocol.DiagnosticSeverity.Error);
  // Input line 7 reads 70 IF QTY < 5 THEN GOSUB REORDR.
  assert.ok(
    errors.some((d) => d.range.start.line === 6 && d.message.includes('Label Not Found')),
    JSON.stringify(errors, null, 1),
  );
});

test('the options reach the server at start and when the setting changes', { skip: missing, timeout: 30000 }, async (t) => {
  const settings = { current: { 'velprep.options': ['-N1000', '-I5'] } };
  const server = await startServer(t, settings);
  const { uri, diagnostics } = server.open('hello.bas');
  await diagnostics;
  // Input line 2 holds the first statement, PRINT "COUNTING TO FIVE".
  const atStart = await server.hoverText(uri, 1, 10);
  assert.match(atStart, /\b1000\b/, atStart);

  settings.current = { 'velprep.options': [] };
  server.connection.sendNotification(protocol.DidChangeConfigurationNotification.type, {
    settings: { [SECTION]: section(settings.current) },
  });
  const afterChange = await server.hoverText(uri, 1, 10);
  assert.match(afterChange, /\b100\b/, afterChange);
  assert.doesNotMatch(afterChange, /\b1000\b/, afterChange);
});

test('the warning switches of velprep.options choose the warnings the server reports', { skip: missing, timeout: 30000 }, async (t) => {
  const pattern = new RegExp(manifest.contributes.configuration.properties['velprep.options'].items.pattern);
  const codes = async (options) => {
    for (const o of options) assert.ok(pattern.test(o), `the setting refuses ${o}`);
    const server = await startServer(t, { current: { 'velprep.options': options } });
    return (await server.open('diagnostics.bas').diagnostics).map((d) => d.code).filter(Boolean);
  };
  // diagnostics.bas defines the label REORDER on input line 13 and never refers to it.
  assert.ok((await codes([])).includes('unused-label'));
  assert.ok(!(await codes(['--warn=no-unused-label'])).includes('unused-label'));
  assert.ok(!(await codes(['--warn=none'])).includes('unused-label'));
  assert.ok((await codes(['--warn=none', '--warn=unused-label'])).includes('unused-label'));
});

test('the inlay hints setting reaches the server at start and when it changes', { skip: missing, timeout: 30000 }, async (t) => {
  const settings = { current: { 'velprep.options': [], 'velprep.inlayHints': false } };
  const server = await startServer(t, settings);
  const { uri, diagnostics } = server.open('hello.bas');
  await diagnostics;
  assert.deepEqual(await server.inlayHints(uri), []);

  settings.current = { 'velprep.options': [], 'velprep.inlayHints': true };
  server.connection.sendNotification(protocol.DidChangeConfigurationNotification.type, {
    settings: { [SECTION]: section(settings.current) },
  });
  const hints = await server.inlayHints(uri);
  // Input line 2 holds the first statement; input line 5 reads GOSUB SHOW, and SHOW is the
  // eighth statement.
  assert.ok(hints.includes('1:8 100'), hints.join('\n'));
  assert.ok(hints.some((h) => /^4:\d+ → 170$/.test(h)), hints.join('\n'));
});

test('every semantic token type of the server is coloured as the grammar colours it', { skip: missing, timeout: 30000 }, async (t) => {
  const server = await startServer(t, { current: { 'velprep.options': [] } });
  const { legend } = server.capabilities.semanticTokensProvider;
  // The types that the editor itself colours as the TextMate scopes of the same meaning.
  const editorColoured = ['comment', 'string', 'keyword', 'number'];
  const grammar = fs.readFileSync(path.join(__dirname, '..', 'syntaxes', 'velbasic.tmLanguage.json'), 'utf8');
  const grammarScopes = new Set([...grammar.matchAll(/"name": "([^"]+)"/g)].map((m) => m[1]));
  const mapped = manifest.contributes.semanticTokenScopes.find((s) => s.language === 'velbasic').scopes;
  for (const type of legend.tokenTypes) {
    if (editorColoured.includes(type)) continue;
    assert.ok(type in mapped, `the semantic token type ${type} has no scope`);
  }
  for (const [selector, scopes] of Object.entries(mapped)) {
    const [type, ...modifiers] = selector.split('.');
    assert.ok(legend.tokenTypes.includes(type), `${selector}: the server has no token type ${type}`);
    for (const m of modifiers) assert.ok(legend.tokenModifiers.includes(m), `${selector}: the server has no modifier ${m}`);
    for (const scope of scopes) assert.ok(grammarScopes.has(scope), `${selector}: the grammar has no scope ${scope}`);
  }
});

test('a file event of the client makes the server read an included file again', { skip: missing, timeout: 30000 }, async (t) => {
  const options = ['--directives'];
  const pattern = new RegExp(manifest.contributes.configuration.properties['velprep.options'].items.pattern);
  for (const o of [...options, '--define=DEBUG', '--define=SIZE=10', '--include-dir=lib', '--include-dir=/opt/basic lib'])
    assert.ok(pattern.test(o), `the setting refuses ${o}`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velprep-vscode-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const main = path.join(folder, 'main.bas');
  const part = path.join(folder, 'part.bas');
  fs.writeFileSync(main, '#include "part.bas"\n        GOSUB SHOW\n        END\n');
  const server = await startServer(t, { current: { 'velprep.options': options } });
  // The event that the client's watcher gives for a file: its URI and what happened to it.
  const glob = watchedFilesGlob(manifest.contributes.languages, 'velbasic');
  const fileEvent = (file, type) => {
    assert.ok(path.matchesGlob(file, glob), `${glob} misses ${file}`);
    const next = server.nextDiagnostics(pathToFileURL(main).href);
    server.connection.sendNotification(protocol.DidChangeWatchedFilesNotification.type, {
      changes: [{ uri: pathToFileURL(file).href, type }],
    });
    return next;
  };
  const messages = (diagnostics) => diagnostics.filter((d) => d.severity === protocol.DiagnosticSeverity.Error).map((d) => d.message);

  // No part.bas yet: the #include finds nothing and SHOW is not found.
  const atOpen = messages(await server.open(main).diagnostics);
  assert.ok(atOpen.some((m) => m.includes('Label Not Found')), JSON.stringify(atOpen));
  // The file comes, with the subroutine.
  fs.writeFileSync(part, 'SHOW:   PRINT "SHOWN"\n        RETURN\n');
  assert.deepEqual(messages(await fileEvent(part, protocol.FileChangeType.Created)), []);
  // The file changes and loses the label.
  fs.writeFileSync(part, 'SHOWN:  PRINT "SHOWN"\n        RETURN\n');
  const afterChange = messages(await fileEvent(part, protocol.FileChangeType.Changed));
  assert.ok(afterChange.some((m) => m.includes('Label Not Found')), JSON.stringify(afterChange));
  // And it changes back.
  fs.writeFileSync(part, 'SHOW:   PRINT "SHOWN"\n        RETURN\n');
  assert.deepEqual(messages(await fileEvent(part, protocol.FileChangeType.Changed)), []);
});
