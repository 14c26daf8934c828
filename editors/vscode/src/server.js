// @ts-check
// How the client starts velprep-lsp and what it tells it: the command with no arguments,
// the run's options as velprep's command line takes them, and the settings of the
// editor's features. Free of the editor's API so that the tests start the real server
// with exactly these values.
'use strict';

// The settings section the server reads through workspace/configuration.
const SECTION = 'velprep';

/**
 * @typedef {{ serverPath?: string, options?: string[], inlayHints?: boolean }} ServerSettings
 */

/**
 * @param {ServerSettings} settings
 * @returns {{ command: string, args: string[] }}
 */
function serverCommand(settings) {
  return { command: settings.serverPath || 'velprep-lsp', args: [] };
}

/**
 * What the server is told at its start; the same values reach it later through the
 * settings section.
 * @param {ServerSettings} settings
 * @returns {{ options: string[], inlayHints: boolean }}
 */
function initializationOptions(settings) {
  return { options: [...(settings.options || [])], inlayHints: settings.inlayHints ?? true };
}

module.exports = { SECTION, serverCommand, initializationOptions };
