// Where the tests find the built programs, and a WebAssembly module made from the build:
// VELPREP (default build/src/driver/velprep), VELPREP_UNSCRAMBLE, VELPREP_IMPORT (default
// build/src/import/velprep-import) and VELPREP_WASM_DIR
// (default build-wasm/src/wasm, which holds velprep.js and velprep.wasm).
"use strict";
const fs = require("fs");
const path = require("path");

const root = path.resolve(__dirname, "../..");
const velprep = process.env.VELPREP || path.join(root, "build/src/driver/velprep");
const unscramble = process.env.VELPREP_UNSCRAMBLE || path.join(path.dirname(velprep), "velprep-unscramble");
const importer = process.env.VELPREP_IMPORT || path.join(path.dirname(velprep), "../import/velprep-import");
const wasmDir = process.env.VELPREP_WASM_DIR || path.join(root, "build-wasm/src/wasm");

// The module's run interface (src/wasm/velprep_api.js) on a new module.
async function loadWasmVelprep() {
  const createVelprepCore = require(path.join(wasmDir, "velprep.js"));
  const velprepApi = require(path.join(root, "src/wasm/velprep_api.js"));
  // The bytes are handed over: under Node the loader would fetch the file by URL.
  const core = await createVelprepCore({ wasmBinary: fs.readFileSync(path.join(wasmDir, "velprep.wasm")) });
  return velprepApi(core);
}

module.exports = { root, velprep, unscramble, importer, wasmDir, loadWasmVelprep };
