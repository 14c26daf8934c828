// @ts-check
// The extension: starts velprep-lsp for labelled BASIC documents and offers velprep as a
// build task whose problems go into the Problems panel.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { SECTION, serverCommand, initializationOptions, watchedFilesGlob } = require('./server');
const { PROBLEM_MATCHERS, taskProcess, velprepArguments } = require('./task');

const LANGUAGE = 'velbasic';
/** @type {LanguageClient | undefined} */
let client;
/** @type {vscode.FileSystemWatcher | undefined} */
let watcher;

function settings() {
  return vscode.workspace.getConfiguration(SECTION);
}

async function startServer() {
  const server = {
    serverPath: settings().get('server.path', 'velprep-lsp'),
    options: settings().get('options', /** @type {string[]} */ ([])),
    inlayHints: settings().get('inlayHints', true),
  };
  const { command, args } = serverCommand(server);
  /** @type {import('vscode-languageclient/node').ServerOptions} */
  const serverOptions = { command, args, transport: TransportKind.stdio };
  /** @type {import('vscode-languageclient/node').LanguageClientOptions} */
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: LANGUAGE },
      { scheme: 'untitled', language: LANGUAGE },
    ],
    // The run's options as on the command line; later changes reach the server through
    // workspace/configuration and didChangeConfiguration on the section "velprep".
    initializationOptions: initializationOptions(server),
    // Changes on the disk to the language's files go to the server, so that a program
    // that includes a file that is not open is read again when the file changes, comes
    // or goes. The one watcher lives as long as the extension; a restarted client hooks
    // onto it again.
    synchronize: { configurationSection: SECTION, fileEvents: watcher },
  };
  client = new LanguageClient('velprep', 'velprep', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    const reason = error instanceof Error ? error.message : String(error);
    const choice = await vscode.window.showErrorMessage(
      `velprep-lsp could not be started as "${command}": ${reason}. ` +
        'Install it, or set "velprep.server.path" to its full path.',
      'Open Settings',
    );
    if (choice) vscode.commands.executeCommand('workbench.action.openSettings', 'velprep.server.path');
  }
}

async function stopServer() {
  if (!client) return;
  const running = client;
  client = undefined;
  await running.stop();
}

/**
 * The task "number this file" for a task definition of the type velprep: velprep itself
 * as the process, with no shell in between.
 * @param {vscode.TaskDefinition} definition
 * @param {vscode.WorkspaceFolder | vscode.TaskScope.Global | vscode.TaskScope.Workspace} [scope]
 * @returns {vscode.Task}
 */
function buildTask(definition, scope) {
  const config = settings();
  const args = velprepArguments({
    options: config.get('options', /** @type {string[]} */ ([])),
    warnings: config.get('task.warnings', true),
    extra: config.get('task.arguments', /** @type {string[]} */ ([])),
  });
  const run = taskProcess({ velprep: config.get('path', 'velprep'), file: definition.file || '${file}', args });
  const task = new vscode.Task(
    definition,
    scope || vscode.TaskScope.Workspace,
    'number this file',
    'velprep',
    new vscode.ProcessExecution(run.command, run.args),
    PROBLEM_MATCHERS,
  );
  task.group = vscode.TaskGroup.Build;
  task.presentationOptions = { reveal: vscode.TaskRevealKind.Always, clear: true };
  return task;
}

/** @param {vscode.ExtensionContext} context */
async function activate(context) {
  watcher = vscode.workspace.createFileSystemWatcher(
    watchedFilesGlob(context.extension.packageJSON.contributes.languages, LANGUAGE),
  );
  context.subscriptions.push(
    watcher,
    vscode.tasks.registerTaskProvider('velprep', {
      provideTasks: () => [buildTask({ type: 'velprep' })],
      resolveTask: (task) => (task.definition.type === 'velprep' ? buildTask(task.definition, task.scope) : undefined),
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('velprep.server.path')) return;
      await stopServer();
      await startServer();
    }),
    vscode.commands.registerCommand('velprep.restartServer', async () => {
      await stopServer();
      await startServer();
    }),
  );
  await startServer();
}

function deactivate() {
  return stopServer();
}

module.exports = { activate, deactivate };
