// The page's figures: the size of the WebAssembly module and its JavaScript (raw and
// gzipped), and the time from a keystroke in a 600-statement program to the new answer
// on the page, in headless Chromium.
//
//   node bench/browser.js        (after `cmake --preset wasm && cmake --build --preset wasm`
//                                 and `npm ci` in tests/browser)
//
// Environment: CHROMIUM (default: chromium on PATH), VELPREP_WASM_DIR (default
// build-wasm/src/wasm), KEYS (keystrokes timed, default 200). The keystrokes are typed
// one at a time, each after the page answered the one before, at the end of a statement
// and then taken back, so the program keeps its 600 statements.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const root = path.resolve(__dirname, "..");
const { launchChromium } = require(path.join(root, "tests/browser/chromium.js"));
const { serve } = require(path.join(root, "tests/browser/serve.js"));
const wasmDir = process.env.VELPREP_WASM_DIR || path.join(root, "build-wasm/src/wasm");
const keys = Number(process.env.KEYS || 200);

function size(file) {
  const bytes = fs.readFileSync(file);
  return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}

// 600 statements: labels, GOTO and GOSUB to labels before and after, a REM and a string.
function program() {
  const lines = [];
  for (let i = 0; i < 600; i++) {
    const label = i % 3 === 0 ? `L${i}: ` : "      ";
    const body = [
      `PRINT "STATEMENT ${i}"; X`,
      `IF X > ${i} THEN GOTO L${(i + 30) % 600 - ((i + 30) % 600) % 3}`,
      `GOSUB L${(i * 7) % 600 - ((i * 7) % 600) % 3}   REM call ${i}`,
    ][i % 3];
    lines.push(label + body);
  }
  return lines.join("\n") + "\n";
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

(async () => {
  const wasm = size(path.join(wasmDir, "velprep.wasm"));
  const loader = size(path.join(wasmDir, "velprep.js"));
  const page = size(path.join(root, "web/velprep-core.js"));
  console.log(`velprep.wasm            ${wasm.raw} bytes, ${wasm.gzip} gzipped`);
  console.log(`velprep.js (loader)     ${loader.raw} bytes, ${loader.gzip} gzipped`);
  console.log(`together                ${wasm.raw + loader.raw} bytes, ${wasm.gzip + loader.gzip} gzipped`);
  console.log(`web/velprep-core.js     ${page.raw} bytes, ${page.gzip} gzipped (the page's worker, module inside)`);
  // Everything a browser loads for the page.
  const files = ["index.html", "style.css", "page.js", "examples.js", "velprep-core.js"].map((f) => size(path.join(root, "web", f)));
  const all = files.reduce((a, b) => ({ raw: a.raw + b.raw, gzip: a.gzip + b.gzip }));
  console.log(`the whole page          ${all.raw} bytes, ${all.gzip} gzipped (web/: html, css, page.js, examples.js, velprep-core.js)`);

  const { server } = await serve(path.join(root, "web"));
  const browser = await launchChromium();
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1400, height: 1000 });
    await tab.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await tab.waitForFunction(() => Number(document.body.dataset.runs || 0) > 0);
    const text = program();
    await tab.evaluate((t) => {
      const s = document.getElementById("source");
      s.value = t;
      s.dispatchEvent(new Event("input"));
    }, text);
    const idle = (n) => tab.waitForFunction((m) => Number(document.body.dataset.runs) > m && !state.busy && !state.again, {}, n);
    let runs = await tab.evaluate(() => Number(document.body.dataset.runs));
    await idle(runs - 1);
    const statements = await tab.evaluate(() => state.result.output.filter((b) => b === 10).length);
    await tab.evaluate(() => {
      const s = document.getElementById("source");
      const end = s.value.indexOf("\n", s.value.length / 2);
      s.focus();
      s.setSelectionRange(end, end);
    });
    const latencies = [];
    const inCore = [];
    for (let i = 0; i < keys; i++) {
      runs = await tab.evaluate(() => Number(document.body.dataset.runs));
      await tab.keyboard.press(i % 2 === 0 ? "X" : "Backspace");
      await idle(runs);
      const [latency, core] = await tab.evaluate(() => [state.latency[state.latency.length - 1], state.result.milliseconds]);
      latencies.push(latency);
      inCore.push(core);
    }
    console.log(`program                 ${text.split("\n").length - 1} lines, ${statements} output lines`);
    console.log(`keystroke to answer     median ${median(latencies).toFixed(1)} ms, 95th percentile ${percentile(latencies, 0.95).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms (${keys} keystrokes)`);
    console.log(`of which the run        median ${median(inCore).toFixed(1)} ms in the worker's module`);
  } finally {
    await browser.close();
    server.close();
  }
})();
