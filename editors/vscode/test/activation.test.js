// The extension's activation inside a recording stand-in for the editor: what it registers
// and what it hands to the language client must agree with what package.json contributes,
// since the editor itself cannot be run here. The stand-in answers the settings from
// package.json's defaults, with a few values set.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const Module = require('node:module');
const path = require('node:path');
const { manifest } = require('./support/manifest');

const contributed = manifest.contributes;
const defaults = Object.fromEntries(Object.entries(contributed.configuration.properties).map(([k, p]) => [k, p.default]));

// Loads src/extension.js with `vscode` and `vscode-languageclient/node` replaced by
// recorders; gives the loaded module and what it did.
function loadExtension(values) {
  const seen = { clients: [], taskProviders: {}, commands: {}, errors: [], watchers: [] };
  const settings = { ...defaults, ...values };
  const vscode = {
    workspace: {
      getConfiguration: (section) => ({
        get: (key, fallback) => {
          const value = settings[`${section}.${key}`];
          return value === undefined ? fallback : value;
        },
      }),
      onDidChangeConfiguration: () => ({ dispose() {} }),
      createFileSystemWatcher: (glob, ...ignored) => {
        const watcher = { glob, ignored, disposed: false, dispose() { this.disposed = true; } };
        seen.watchers.push(watcher);
        return watcher;
      },
    },
    tasks: {
      registerTaskProvider: (type, provider) => {
        seen.taskProviders[type] = provider;
        return { dispose() {} };
      },
    },
    commands: {
      registerCommand: (id, run) => {
        seen.commands[id] = run;
        return { dispose() {} };
      },
      executeCommand: () => {},
    },
    window: { showErrorMessage: async (message) => seen.errors.push(message) },
    Task: class {
      constructor(definition, scope, name, source, execution, problemMatchers) {
        Object.assign(this, { definition, scope, name, source, execution, problemMatchers });
      }
    },
    ProcessExecution: class {
      constructor(process, args) {
        Object.assign(this, { process, args });
      }
    },
    TaskScope: { Workspace: 'workspace' },
    TaskGroup: { Build: 'build' },
    TaskRevealKind: { Always: 'always' },
  };
  const languageclient = {
    TransportKind: { stdio: 'stdio' },
    LanguageClient: class {
      constructor(id, name, serverOptions, clientOptions) {
        Object.assign(this, { id, name, serverOptions, clientOptions, running: false });
        seen.clients.push(this);
      }
      async start() {
        if (settings['velprep.server.path'] === 'missing') throw new Error('spawn missing ENOENT');
        this.running = true;
      }
      async stop() {
        this.running = false;
      }
    },
  };
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return languageclient;
    return load.call(this, request, ...rest);
  };
  try {
    const file = require.resolve('../src/extension.js');
    delete require.cache[file];
    return { extension: require(file), seen };
  } finally {
    Module._load = load;
  }
}

// What the editor hands to activate: the subscriptions it disposes, and the manifest.
function extensionContext() {
  return { subscriptions: [], extension: { packageJSON: manifest } };
}

test('activation starts one client for the contributed language with the run options', async () => {
  const { extension, seen } = loadExtension({ 'velprep.server.path': '/opt/velprep/bin/velprep-lsp', 'velprep.options': ['-N1000'] });
  await extension.activate(extensionContext());
  assert.equal(seen.clients.length, 1);
  const [client] = seen.clients;
  assert.ok(client.running);
  // The client's id names the trace setting: "<id>.trace.server".
  assert.ok(`${client.id}.trace.server` in contributed.configuration.properties, client.id);
  assert.deepEqual(client.serverOptions, { command: '/opt/velprep/bin/velprep-lsp', args: [], transport: 'stdio' });
  const languages = contributed.languages.map((l) => l.id);
  for (const selector of client.clientOptions.documentSelector) assert.ok(languages.includes(selector.language));
  assert.deepEqual(client.clientOptions.initializationOptions, { options: ['-N1000'], inlayHints: true });
  assert.ok(Object.keys(defaults).every((k) => k.startsWith(`${client.clientOptions.synchronize.configurationSection}.`)));
  await extension.deactivate();
  assert.ok(!client.running);
});

test('the inlay hints setting goes to the server with the options', async () => {
  const { extension, seen } = loadExtension({ 'velprep.inlayHints': false });
  await extension.activate(extensionContext());
  assert.deepEqual(seen.clients[0].clientOptions.initializationOptions, { options: [], inlayHints: false });
  await extension.deactivate();
});

test('the registered commands and task type are the contributed ones, and the task uses contributed matchers', async () => {
  const { extension, seen } = loadExtension({ 'velprep.path': '/opt/velprep/bin/velprep', 'velprep.options': ['-R'] });
  await extension.activate(extensionContext());
  assert.deepEqual(Object.keys(seen.commands), contributed.commands.map((c) => c.command));
  assert.deepEqual(Object.keys(seen.taskProviders), contributed.taskDefinitions.map((d) => d.type));

  const [task] = seen.taskProviders.velprep.provideTasks();
  const matchers = contributed.problemMatchers.map((m) => `$${m.name}`);
  assert.ok(task.problemMatchers.length > 0 && task.problemMatchers.every((m) => matchers.includes(m)), task.problemMatchers);
  assert.equal(task.execution.process, '/opt/velprep/bin/velprep');
  assert.deepEqual(task.execution.args, ['${file}', '${fileDirname}/${fileBasenameNoExtension}.out', '--warn', '-R']);

  const named = seen.taskProviders.velprep.resolveTask({ definition: { type: 'velprep', file: 'game.bas' }, scope: 'folder' });
  assert.deepEqual([named.scope, named.execution.process, named.execution.args.slice(0, 2)], ['folder', '/opt/velprep/bin/velprep', ['game.bas', 'game.out']]);
  assert.equal(seen.taskProviders.velprep.resolveTask({ definition: { type: 'shell' } }), undefined);
});

test('a server that does not start is reported with the setting to change, and a restart tries again', async () => {
  const { extension, seen } = loadExtension({ 'velprep.server.path': 'missing' });
  await extension.activate(extensionContext());
  assert.equal(seen.errors.length, 1);
  assert.match(seen.errors[0], /"missing".*velprep\.server\.path/);
  await seen.commands['velprep.restartServer']();
  assert.equal(seen.clients.length, 2);
  assert.equal(seen.errors.length, 2);
});

test('the client reports changes on the disk to every file of the language, across restarts', async () => {
  const { extension, seen } = loadExtension({});
  const context = extensionContext();
  await extension.activate(context);
  assert.equal(seen.watchers.length, 1);
  const [watcher] = seen.watchers;
  assert.equal(seen.clients[0].clientOptions.synchronize.fileEvents, watcher);
  // Creations, changes and deletions all reach the server: a file that an #include did
  // not find may come later.
  assert.ok(watcher.ignored.every((flag) => !flag), watcher.ignored);
  const extensions = contributed.languages.find((l) => l.id === 'velbasic').extensions;
  for (const file of [...extensions.map((e) => `lib/sub/part${e}`), ...extensions.map((e) => `/home/u/game${e}`)])
    assert.ok(path.matchesGlob(file, watcher.glob), `${watcher.glob} misses ${file}`);
  for (const file of ['game.out', 'game.bas.out', 'game.map', 'notes.txt'])
    assert.ok(!path.matchesGlob(file, watcher.glob), `${watcher.glob} takes ${file}`);
  // A restarted server gets the same watcher; the editor disposes it with the extension.
  await seen.commands['velprep.restartServer']();
  assert.equal(seen.clients[1].clientOptions.synchronize.fileEvents, watcher);
  assert.equal(seen.watchers.length, 1);
  assert.ok(context.subscriptions.includes(watcher));
  await extension.deactivate();
});

test('the watched files are those of every file extension the language has', () => {
  const { watchedFilesGlob } = require('../src/server');
  const cases = [
    // languages of the manifest,                                              files watched,           files not watched
    [[{ id: 'velbasic', extensions: ['.bas'] }],                                ['a.bas', 'x/y/b.bas'],  ['a.inc', 'a.bas~']],
    [[{ id: 'velbasic', extensions: ['.bas', '.inc'] }],                        ['a.bas', 'x/b.inc'],    ['a.txt', 'a.incx']],
    [[{ id: 'other', extensions: ['.vb'] }, { id: 'velbasic', extensions: ['.bas'] },
      { id: 'velbasic', extensions: ['.bas', '.bi'] }],                         ['a.bas', 'lib/c.bi'],   ['a.vb']],
  ];
  for (const [languages, watched, left] of cases) {
    const glob = watchedFilesGlob(languages, 'velbasic');
    for (const file of watched) assert.ok(path.matchesGlob(file, glob), `${glob} misses ${file}`);
    for (const file of left) assert.ok(!path.matchesGlob(file, glob), `${glob} takes ${file}`);
  }
  assert.throws(() => watchedFilesGlob([{ id: 'other', extensions: ['.vb'] }], 'velbasic'), /no file extension/);
});
