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

/**
 * The files whose changes on the disk the client reports to the server: every file of the
 * workspace with one of the language's file extensions, which an #include of an open
 * program may read. The extensions are those the manifest gives the language.
 * @param {{ id: string, extensions?: string[] }[]} languages the manifest's languages
 * @param {string} language
 * @returns {string} a glob pattern over the workspace's files
 */
function watchedFilesGlob(languages, language) {
  const extensions = [...new Set(languages.filter((l) => l.id === language).flatMap((l) => l.extensions || []))];
  if (extensions.length === 0) throw new Error(`the manifest gives the language ${language} no file extension`);
  return extensions.length === 1 ? `**/*${extensions[0]}` : `**/*{${extensions.join(',')}}`;
}

module.exports = { SECTION, serverCommand, initializationOptions, watchedFilesGlob };
