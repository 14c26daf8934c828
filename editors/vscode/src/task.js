// The build task: velprep run on one program through bash, with the program's full name put
// in front of every console line so that the problem matcher "velprep" can tell the file.
// Kept free of the editor's API so that the tests run it as it stands.
'use strict';

// $1 velprep, $2 the program, $3 the output file, then velprep's options. pipefail keeps
// velprep's exit status as the task's; awk takes the name from the environment because
// awk -v would undo backslashes in it.
const SCRIPT = [
  'velprep=$1 file=$2 out=$3; shift 3',
  'case $file in /*) ;; *) file=$PWD/$file ;; esac',
  'export VELPREP_TASK_FILE=$file',
  '"$velprep" "$file" "$out" "$@" | awk \'{ print ENVIRON["VELPREP_TASK_FILE"] ": " $0 }\'',
].join('\n');

// The output file beside the program: its name with the last extension replaced by .out.
// The editor's own variables stand for the open file.
function outputFor(file) {
  if (file === '${file}') return '${fileDirname}/${fileBasenameNoExtension}.out';
  const slash = file.lastIndexOf('/');
  const dot = file.lastIndexOf('.');
  return (dot > slash + 1 ? file.slice(0, dot) : file) + '.out';
}

// The arguments of bash for one run; nothing goes through a shell's word splitting, so any
// file name works.
function bashArguments({ velprep, file, options }) {
  return ['-o', 'pipefail', '-c', SCRIPT, 'velprep-task', velprep, file, outputFor(file), ...options];
}

// The problem matchers for a run with these arguments. With --warn itself velprep also
// writes every console diagnostic as FILE:LINE:COLUMN: error: TEXT, which places it
// better, so the console messages are left to the console then; without it (--warn=NAME
// and the other forms choose warnings only), the located form holds the warnings and the
// bytes that scrambling loses.
function problemMatchers(options) {
  return options.includes('--warn') ? ['$velprep-warning'] : ['$velprep', '$velprep-warning'];
}

// The arguments for velprep from the settings: the run's options, --warn when warnings are
// wanted, then the task's own arguments.
function velprepArguments({ options = [], warnings = false, extra = [] }) {
  return [...options, ...(warnings ? ['--warn'] : []), ...extra];
}

module.exports = { bashArguments, outputFor, problemMatchers, velprepArguments };
