// The page's worker: runs velprep on each program the page sends, off the page's thread,
// so that a long run never stops the editor. Loaded by velprep-core.js, which puts the
// module's loader (createVelprepCore), its bytes (velprepWasmBytes) and velprepApi in
// the same scope.
"use strict";

let velprep = null;
let ready = null;

// Makes the module; the first one tells the page the names of the warnings and which of
// them are on without any option.
function startModule() {
  const first = ready === null;
  ready = createVelprepCore({ wasmBinary: velprepWasmBytes() }).then((core) => {
    velprep = velprepApi(core);
    if (first) {
      self.postMessage({ ready: true, warningNames: velprep.warningNames(), warningsOnByDefault: velprep.warningsOnByDefault() });
    }
  });
  ready.catch((error) => self.postMessage({ ready: false, message: String((error && error.message) || error) }));
  return ready;
}

startModule();

const decoder = new TextDecoder();

// The first message is {ready: true, warningNames, warningsOnByDefault}, or {ready: false, message} when the
// module could not be made. Then each message: {id, input: Uint8Array (the input file's bytes), args: [...], files:
// [{path, bytes}] (the other files the page holds, which an #include may name)}. The answer:
// {id, ok: true, status, output, console, errors, map, places, milliseconds}, or
// {id, ok: false, message} when the module itself failed.
self.onmessage = async (event) => {
  const { id, input, args, files } = event.data;
  try {
    await ready;
    const started = performance.now();
    const run = velprep.run(input, args, files || []);
    const answer = {
      id,
      ok: true,
      status: run.status,
      output: run.output,
      console: decoder.decode(run.console),
      errors: decoder.decode(run.errors),
      map: run.map,
      places: run.places,
      milliseconds: performance.now() - started,
    };
    self.postMessage(answer, [run.output.buffer]);
  } catch (error) {
    // An abort leaves the module unusable (it ran out of memory, most likely): the next
    // run gets a new one.
    self.postMessage({ id, ok: false, message: String((error && error.message) || error) });
    startModule();
  }
};
