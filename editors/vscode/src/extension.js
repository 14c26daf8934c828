// The extension: starts velprep-lsp for labelled BASIC documents and offers velprep as a
// build task whose console lines become problems.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { SECTION, serverCommand, initializationOptions } = require('./server');
const { bashArguments, problemMatchers, velprepArguments } = require('./task');

const LANGUAGE = 'velbasic';
let client;

function settings() {
  return vscode.workspace.getConfiguration(SECTION);
}

async function startServer() {
  const server = { serverPath: settings().get('server.path'), options: settings().get('options', []) };
  const { command, args } = serverCommand(server);
  const serverOptions = { command, args, transport: TransportKind.stdio };
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: LANGUAGE },
      { scheme: 'untitled', language: LANGUAGE },
    ],
    // The run's options as on the command line; later changes reach the server through
    // workspace/configuration and didChangeConfiguration on the section "velprep".
    initializationOptions: initializationOptions(server),
    synchronize: { configurationSection: SECTION },
  };
  client = new LanguageClient('velprep', 'velprep', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    const choice = await vscode.window.showErrorMessage(
      `velprep-lsp could not be started as "${command}": ${error.message || error}. ` +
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

function buildTask(definition, scope) {
  const config = settings();
  const options = velprepArguments({
    options: config.get('options', []),
    warnings: config.get('task.warnings', true),
    extra: config.get('task.arguments', []),
  });
  const args = bashArguments({ velprep: config.get('path', 'velprep'), file: definition.file || '${file}', options });
  const task = new vscode.Task(
    definition,
    scope || vscode.TaskScope.Workspace,
    'number this file',
    'velprep',
    new vscode.ProcessExecution('bash', args),
    problemMatchers(options),
  );
  task.group = vscode.TaskGroup.Build;
  task.presentationOptions = { reveal: vscode.TaskRevealKind.Always, clear: true };
  return task;
}

async function activate(context) {
  context.subscriptions.push(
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
