// Writes the page's generated scripts into web/:
//  - velprep-core.js: the whole worker (the module's loader, the module's bytes, the run
//    interface and web/worker.js) inside one function, velprepWorkerScope. A page opened
//    from a file:// folder may load a script but neither fetch a file nor start a worker
//    from one, so the page starts the worker from that function's text.
//  - examples.js: the programs of examples/, for the page's example menu.
// Usage: node assemble_page.js velprep.js velprep.wasm velprep_api.js worker.js EXAMPLES WEB
"use strict";
const fs = require("fs");
const path = require("path");

const [loaderFile, wasmFile, apiFile, workerFile, examplesDir, webDir] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, "utf8");
const wasm = fs.readFileSync(wasmFile).toString("base64");

const core = `// Written by src/wasm/assemble_page.js from the WebAssembly build; not to be edited.
function velprepWorkerScope() {
"use strict";
function velprepWasmBytes() {
  const text = atob("${wasm}");
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}
${read(loaderFile)}
${read(apiFile)}
${read(workerFile)}
}
`;
fs.writeFileSync(path.join(webDir, "velprep-core.js"), core);

const examples = fs
  .readdirSync(examplesDir)
  .filter((name) => name.endsWith(".bas"))
  .sort()
  .map((name) => ({ name, text: fs.readFileSync(path.join(examplesDir, name)).toString("latin1") }));
fs.writeFileSync(
  path.join(webDir, "examples.js"),
  `// Written by src/wasm/assemble_page.js from examples/; not to be edited.\n` +
    `const VELPREP_EXAMPLES = ${JSON.stringify(examples, null, 1)};\n`,
);
