// How the client starts velprep-lsp and what it tells it: the command with no arguments,
// and the run's options as velprep's command line takes them. Free of the editor's API so
// that the tests start the real server with exactly these values.
'use strict';

// The settings section the server reads through workspace/configuration.
const SECTION = 'velprep';

function serverCommand(settings) {
  return { command: settings.serverPath || 'velprep-lsp', args: [] };
}

function initializationOptions(settings) {
  return { options: [...(settings.options || [])] };
}

module.exports = { SECTION, serverCommand, initializationOptions };
