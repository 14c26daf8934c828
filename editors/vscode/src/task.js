// @ts-check
// The build task: velprep run on one program as a process of its own, with no shell in
// between, so that any file name reaches it as it stands. The problems come from the lines
// that velprep writes on standard error in the FILE:LINE:COLUMN form, which name the file
// themselves. Kept free of the editor's API so that the tests run it as it stands.
'use strict';

/**
 * The output file beside the program: its name with the last extension replaced by .out.
 * The editor's own variables stand for the open file.
 * @param {string} file
 * @returns {string}
 */
function outputFor(file) {
  if (file === '${file}') return '${fileDirname}/${fileBasenameNoExtension}.out';
  const slash = file.lastIndexOf('/');
  const dot = file.lastIndexOf('.');
  return (dot > slash + 1 ? file.slice(0, dot) : file) + '.out';
}

/**
 * The arguments for velprep from the settings. `--warn` comes first: it writes every error
 * in the located form as well, the one form that names the file, and turns every warning
 * on; when warnings are not wanted, `--warn=none` turns them off again. The run's options
 * and the task's own arguments follow, so that a warning switch among them
 * (`--warn=no-unused-label`, `--warn=unreplaced`) has the last word.
 * @param {{ options?: string[], warnings?: boolean, extra?: string[] }} settings
 * @returns {string[]}
 */
function velprepArguments({ options = [], warnings = false, extra = [] }) {
  return ['--warn', ...(warnings ? [] : ['--warn=none']), ...options, ...extra];
}

/**
 * The process of one run: velprep, then the program, its output file and the arguments.
 * @param {{ velprep: string, file: string, args: string[] }} run
 * @returns {{ command: string, args: string[] }}
 */
function taskProcess({ velprep, file, args }) {
  return { command: velprep, args: [file, outputFor(file), ...args] };
}

// The problem matchers of the task: the located form. The console's own messages, which
// repeat the errors without the file, stay in the terminal.
const PROBLEM_MATCHERS = ['$velprep-warning'];

module.exports = { outputFor, velprepArguments, taskProcess, PROBLEM_MATCHERS };
