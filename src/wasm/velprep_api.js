// A run of velprep on a module that createVelprepCore() made: bytes and options in, the
// run's parts out. The page's worker and the Node tests both run velprep through it.
"use strict";

function velprepApi(core) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();  // U+FFFD for bytes that are not UTF-8
  const bytesOf = (run, part) => {
    const at = core._velprep_part(run, part);
    return core.HEAPU8.slice(at, at + core._velprep_part_size(run, part));
  };
  return {
    // The names of the warnings, as --warn=no-NAME takes them.
    warningNames() {
      const at = core._velprep_warning_names();
      let end = at;
      while (core.HEAPU8[end] !== 0) end++;
      return decoder.decode(core.HEAPU8.slice(at, end)).split(" ");
    },
    // For each warning of warningNames(): true when it is on without any option.
    warningsOnByDefault() {
      const at = core._velprep_warnings_on_by_default();
      const on = [];
      for (let end = at; core.HEAPU8[end] !== 0; end++) on.push(core.HEAPU8[end] === 49);  // "1"
      return on;
    },
    // `input`: the input file's bytes (Uint8Array); `args`: the command line without the
    // program name, the two file names first; `files`: the files that an #include may
    // name, each {path, bytes} (a Uint8Array, or a string taken as UTF-8). Texts other
    // than the output are decoded as UTF-8, which is what the command line's ASCII texts
    // are. Each place of the result names its `file`.
    run(input, args, files = []) {
      for (const file of files) {
        const name = encoder.encode(file.path);
        const bytes = typeof file.bytes === "string" ? encoder.encode(file.bytes) : file.bytes;
        const nameAt = core._malloc(Math.max(1, name.length));
        const bytesAt = core._malloc(Math.max(1, bytes.length));
        try {
          core.HEAPU8.set(name, nameAt);
          core.HEAPU8.set(bytes, bytesAt);
          core._velprep_file(nameAt, name.length, bytesAt, bytes.length);
        } finally {
          core._free(nameAt);
          core._free(bytesAt);
        }
      }
      const argBytes = encoder.encode(args.map((arg) => arg + "\0").join(""));
      const inputAt = core._malloc(Math.max(1, input.length));
      const argsAt = core._malloc(Math.max(1, argBytes.length));
      let run = 0;
      try {
        core.HEAPU8.set(input, inputAt);
        core.HEAPU8.set(argBytes, argsAt);
        run = core._velprep_run(inputAt, input.length, argsAt, argBytes.length);
      } finally {
        core._free(inputAt);
        core._free(argsAt);
      }
      try {
        return {
          status: core._velprep_status(run),
          output: bytesOf(run, 0),
          console: bytesOf(run, 1),
          errors: bytesOf(run, 2),
          map: decoder.decode(bytesOf(run, 3)),
          places: JSON.parse(decoder.decode(bytesOf(run, 4))),
        };
      } finally {
        core._velprep_free(run);
      }
    },
  };
}

if (typeof module === "object" && module.exports) module.exports = velprepApi;
