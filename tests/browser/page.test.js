// The page in a real browser: headless Chromium (CHROMIUM, or chromium on PATH) driven
// by puppeteer-core, with web/ served on 127.0.0.1, and opened from its folder with the
// network off. Each answer the page shows is compared with what the native velprep gives
// for the same bytes and options, and no request may leave the local server.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { root, velprep, unscramble } = require("./wasm_core.js");
const { serve } = require("./serve.js");
const { findChromium, launchChromium } = require("./chromium.js");

const web = path.join(root, "web");

function native(name, input, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-page-"));
  try {
    fs.writeFileSync(path.join(dir, name), input);
    const out = name.replace(/\.[^.]*$/, "") + ".out";
    const ran = spawnSync(velprep, [name, out, ...options], { cwd: dir, encoding: "buffer" });
    const file = path.join(dir, out);
    return { status: ran.status, console: ran.stdout.toString(), errors: ran.stderr.toString(), output: fs.existsSync(file) ? fs.readFileSync(file) : null };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function decodeScrambled(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-page-"));
  try {
    fs.writeFileSync(path.join(dir, "in.bin"), bytes);
    const ran = spawnSync(unscramble, [path.join(dir, "in.bin"), path.join(dir, "out.txt")]);
    assert.strictEqual(ran.status, 0, `velprep-unscramble: ${ran.stderr}`);
    return fs.readFileSync(path.join(dir, "out.txt"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// What the page shows after its latest run.
const shown = (page) =>
  page.evaluate(() => ({
    runs: Number(document.body.dataset.runs || 0),
    args: commandLine(),
    name: state.inputName,
    output: Array.from(state.result.output),
    console: document.getElementById("console").textContent,
    errors: document.getElementById("errors").textContent,
    status: state.result.status,
    places: Array.from(document.querySelectorAll("#places li"), (li) => li.textContent),
    marks: Array.from(document.querySelectorAll("#marks .mark"), (m) => ({ top: m.style.top, left: m.style.left, width: m.style.width, cls: m.className })),
    message: document.getElementById("message").hidden ? "" : document.getElementById("message").textContent,
    source: document.getElementById("source").value,
  }));

// Waits until the page has shown a run after `runs`, that run is the last one asked for,
// and no run is waiting.
async function settled(page, runs) {
  await page.waitForFunction((n) => {
    const shown = Number(document.body.dataset.runs || 0);
    return shown > n && shown === state.sent && !state.busy && !state.again;
  }, { timeout: 20000 }, runs);
  return shown(page);
}

async function runs(page) {
  return page.evaluate(() => Number(document.body.dataset.runs || 0));
}

function sameAsNative(seen, input) {
  const want = native(seen.name, input, seen.args.slice(2));
  assert.strictEqual(seen.status, want.status, "exit status");
  assert.strictEqual(seen.console, want.console, "console");
  assert.strictEqual(seen.errors, want.errors, "standard error");
  assert.ok(Buffer.from(seen.output).equals(want.output), `output bytes:\n${Buffer.from(seen.output)}\n---\n${want.output}`);
}

test("the page in headless Chromium", { timeout: 180000 }, async (t) => {
  assert.ok(findChromium(), "no Chromium: set CHROMIUM or put chromium on PATH");
  assert.ok(fs.existsSync(path.join(web, "velprep-core.js")), "web/velprep-core.js is missing: build the preset wasm first");
  const { server } = await serve(web);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchChromium();
  const elsewhere = [];
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    page.on("request", (request) => {
      const url = request.url();
      if (!url.startsWith(`${origin}/`) && !url.startsWith("blob:") && !url.startsWith("data:")) elsewhere.push(url);
    });
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(`${origin}/index.html`);
    let seen = await settled(page, 0);
    assert.strictEqual(seen.name, "hello.bas");

    await t.test("a typed program with a missing label: its output, its diagnostic and the diagnostic's mark", async () => {
      const program = '10 PRINT "HI"\nSTART: PRINT "AGAIN"\n  GOTO FINISH\n  GOTO START\n';
      await page.click("#source", { clickCount: 3 });
      await page.evaluate(() => document.getElementById("source").select());
      await page.keyboard.press("Backspace");
      await page.type("#source", program);
      seen = await settled(page, await runs(page) - 1);
      seen = await settled(page, seen.runs - 1);
      assert.strictEqual(seen.source, program);
      sameAsNative(seen, Buffer.from(program));
      assert.match(Buffer.from(seen.output).toString(), /GOTO FINISH|\*\*Error\*\*|Label Not Found/);
      const missing = seen.places.find((text) => text.includes("Label Not Found: FINISH"));
      assert.ok(missing, `no diagnostic for FINISH in ${JSON.stringify(seen.places)}`);
      assert.ok(missing.startsWith("3:8 error"), missing);
      // The mark lies on line 3 over FINISH (columns 8 to 13 of the line).
      const mark = seen.marks.find((m) => !m.cls.includes("warning"));
      assert.ok(mark, `no mark in ${JSON.stringify(seen.marks)}`);
      const geometry = await page.evaluate(() => ({ line: lineHeight, cell: charWidth }));
      assert.strictEqual(parseFloat(mark.top), 2 * geometry.line);
      assert.ok(Math.abs(parseFloat(mark.left) - (6 + 7 * geometry.cell)) < 0.5, `mark at ${mark.left}`);
      assert.ok(Math.abs(parseFloat(mark.width) - 6 * geometry.cell) < 0.5, `mark ${mark.width} wide`);
      // A click on the diagnostic selects its place in the editor.
      const items = await page.$$("#places li");
      await items[seen.places.indexOf(missing)].click();
      const selected = await page.evaluate(() => {
        const s = document.getElementById("source");
        return s.value.slice(s.selectionStart, s.selectionEnd);
      });
      assert.strictEqual(selected, "FINISH");
      assert.ok(await page.$("#marks .mark.current"), "the chosen diagnostic's mark is not shown as chosen");
    });

    await t.test("an option changed: the run follows it", async () => {
      const before = await runs(page);
      await page.click("#opt-n");
      await page.click("#opt-n-value", { clickCount: 3 });
      await page.type("#opt-n-value", "1000");
      await page.click("#opt-w");
      seen = await settled(page, before);
      assert.ok(seen.args.includes("-N1000") && seen.args.includes("-W"), seen.args.join(" "));
      sameAsNative(seen, Buffer.from(seen.source));
      assert.match(Buffer.from(seen.output).toString(), /^1000 /);
      // -I and --all-targets, on a program whose target after THEN has no marker.
      const program = "START: PRINT K\n  IF K = 0 THEN FINISH\n  GOTO START\nFINISH: END\n";
      let next = await runs(page);
      await page.evaluate((text) => {
        const s = document.getElementById("source");
        s.value = text;
        s.dispatchEvent(new Event("input"));
      }, program);
      await settled(page, next);
      next = await runs(page);
      await page.click("#opt-i");
      await page.click("#opt-i-value", { clickCount: 3 });
      await page.type("#opt-i-value", "7");
      await page.click("#opt-all-targets");
      seen = await settled(page, next);
      assert.ok(seen.args.includes("-I7") && seen.args.includes("--all-targets"), seen.args.join(" "));
      sameAsNative(seen, Buffer.from(program));
      // -W keeps the blanks behind the labels.
      assert.match(Buffer.from(seen.output).toString(), /^1000 +PRINT K\r?\n1007 +IF K = 0 THEN 1021\r?\n/);
      next = await runs(page);
      await page.click("#opt-i");
      await page.click("#opt-all-targets");
      await settled(page, next);
    });

    await t.test("the warnings: on by default as on the command line, and each control's option", async () => {
      const program = "START: PRINT K\n  IF K = 0 THEN FINISH\n  GOTO START\nFINISH: END\nSPARE: END\n";
      let before = await runs(page);
      await page.evaluate((text) => {
        const s = document.getElementById("source");
        s.value = text;
        s.dispatchEvent(new Event("input"));
      }, program);
      seen = await settled(page, before);
      const warningsOf = (s) => s.places.filter((text) => / warning: /.test(text));
      // No option: the unreplaced target warns, the unused label does not.
      assert.ok(!seen.args.some((a) => a.startsWith("--warn")), seen.args.join(" "));
      sameAsNative(seen, Buffer.from(program));
      assert.match(seen.errors, /:2:\d+: warning: .*FINISH.* \[-Wunreplaced\]/);
      assert.deepStrictEqual(warningsOf(seen).map((text) => text.replace(/:.*/, "")), ["2"]);
      assert.ok(seen.marks.some((m) => m.cls.includes("warning")), "no mark for the warning");
      const steps = [
        // [what to do, an option the command line must hold, warnings listed on lines]
        [() => page.click("#warn-unreplaced"), "--warn=no-unreplaced", []],
        [() => page.select("#opt-warn", "--warn"), "--warn", ["2", "4", "5"]],
        [() => page.click("#warn-unused-label"), "--warn=no-unused-label", ["2"]],
        [() => page.select("#opt-warn", "--warn=none"), "--warn=none", []],
        [() => page.click("#warn-unreplaced"), "--warn=unreplaced", ["2"]],
        [() => page.click("#opt-warn-error"), "--warn=error", ["2"]],
      ];
      for (const [act, option, lines] of steps) {
        before = await runs(page);
        await act();
        seen = await settled(page, before);
        assert.ok(seen.args.includes(option), `${option} not in ${seen.args.join(" ")}`);
        sameAsNative(seen, Buffer.from(program));
        assert.deepStrictEqual(warningsOf(seen).map((text) => text.replace(/:.*/, "")), lines, seen.args.join(" "));
      }
      assert.strictEqual(seen.status, 1, "--warn=error with a warning on");
      // Back to the default: every box as the command line has it without an option.
      before = await runs(page);
      await page.click("#opt-warn-error");
      await page.select("#opt-warn", "");
      seen = await settled(page, before);
      assert.ok(!seen.args.some((a) => a.startsWith("--warn")), seen.args.join(" "));
    });

    await t.test("every example from the menu gives the command line's bytes", async () => {
      for (const name of fs.readdirSync(path.join(root, "examples")).filter((n) => n.endsWith(".bas"))) {
        const before = await runs(page);
        await page.select("#example", name);
        seen = await settled(page, before);
        assert.strictEqual(seen.name, name);
        sameAsNative(seen, fs.readFileSync(path.join(root, "examples", name)));
      }
    });

    await t.test("a click on an output line selects the input line it came from", async () => {
      const before = await runs(page);
      await page.select("#example", "hello.bas");
      await settled(page, before);
      const box = await (await page.$("#output")).boundingBox();
      const lineHeight = await page.evaluate(() => lineHeight);
      // The fourth output line, 130 GOSUB 170, was read from input line 5.
      await page.mouse.click(box.x + 40, box.y + 1 + 3.5 * lineHeight);
      const selected = await page.evaluate(() => {
        const s = document.getElementById("source");
        return s.value.slice(s.selectionStart, s.selectionEnd);
      });
      assert.strictEqual(selected, "        GOSUB SHOW          REM print the current value");
    });

    await t.test("a program of many files: an #include names a file the page holds, and its places lead there", async () => {
      const program = "START:  GOSUB TONE\n#include \"lib/snd.bas\"\n        GOTO START\n";
      const library = "TONE:   PRINT CHR$(7);\n        GOTO NOWHERE\n";
      let before = await runs(page);
      await page.evaluate((text) => setProgram("main.bas", null, text), program);
      await settled(page, before);
      before = await runs(page);
      page.once("dialog", (dialog) => dialog.accept("lib/snd.bas"));
      await page.click("#add-file");
      await page.type("#source", library);
      seen = await settled(page, before);
      seen = await settled(page, seen.runs - 1);
      assert.ok(seen.args.includes("--directives"), seen.args.join(" "));
      // The same files on the disk give the command line's answer.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-page-"));
      try {
        fs.mkdirSync(path.join(dir, "lib"));
        fs.writeFileSync(path.join(dir, "main.bas"), program);
        fs.writeFileSync(path.join(dir, "lib/snd.bas"), library);
        const ran = spawnSync(velprep, seen.args, { cwd: dir, encoding: "buffer" });
        assert.strictEqual(seen.status, ran.status, "exit status");
        assert.strictEqual(seen.console, ran.stdout.toString(), "console");
        assert.strictEqual(seen.errors, ran.stderr.toString(), "standard error");
        assert.ok(Buffer.from(seen.output).equals(fs.readFileSync(path.join(dir, "main.out"))), "output bytes");
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      assert.match(seen.console, /Input File Line # 2 in lib\/snd\.bas/);
      const missing = seen.places.find((text) => text.includes("Label Not Found: NOWHERE"));
      assert.ok(missing && missing.startsWith("lib/snd.bas:2:14 error"), JSON.stringify(seen.places));
      // Its mark stands in the library's editor, not in the program's.
      assert.strictEqual(seen.marks.filter((m) => !m.cls.includes("warning")).length, 1);
      await page.click('#files button[data-file="-1"]');
      assert.strictEqual(await page.evaluate(() => document.getElementById("source").value), program);
      assert.strictEqual(await page.$$eval("#marks .mark", (marks) => marks.filter((m) => !m.className.includes("warning")).length), 0);
      // A click on the place shows the library and selects the label not found.
      const items = await page.$$("#places li");
      await items[seen.places.indexOf(missing)].click();
      const selected = await page.evaluate(() => {
        const s = document.getElementById("source");
        return { shown: shownName(), text: s.value.slice(s.selectionStart, s.selectionEnd) };
      });
      assert.deepStrictEqual(selected, { shown: "lib/snd.bas", text: "NOWHERE" });
      // A click on an output line shows the file it came from: the first, 100 GOSUB 110,
      // is the program's line 1; the second, 110 PRINT CHR$(7);, the library's line 1.
      const box = await (await page.$("#output")).boundingBox();
      const height = await page.evaluate(() => lineHeight);
      await page.mouse.click(box.x + 40, box.y + 1 + 0.5 * height);
      assert.strictEqual(await page.evaluate(() => shownName()), "main.bas");
      await page.mouse.click(box.x + 40, box.y + 1 + 1.5 * height);
      const line = await page.evaluate(() => {
        const s = document.getElementById("source");
        return { shown: shownName(), text: s.value.slice(s.selectionStart, s.selectionEnd) };
      });
      assert.deepStrictEqual(line, { shown: "lib/snd.bas", text: "TONE:   PRINT CHR$(7);" });
      // Removed, the file is no longer found.
      before = await runs(page);
      await page.click('#files button[data-remove="0"]');
      seen = await settled(page, before);
      assert.match(seen.errors, /"lib\/snd\.bas" not found/);
      await page.evaluate(() => loadExample("hello.bas"));
      await page.click("#opt-directives");
    });

    await t.test("a file that is not UTF-8 text is converted from its own bytes", async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-open-"));
      const bytes = Buffer.concat([Buffer.from('START: PRINT "CAF'), Buffer.from([0xc9, 0x22, 0x0d, 0x0a]),
        Buffer.from("  GOTO START\r\n  GOTO NOWHERE\r\n")]);
      fs.writeFileSync(path.join(dir, "latin.bas"), bytes);
      const before = await runs(page);
      await (await page.$("#open")).uploadFile(path.join(dir, "latin.bas"));
      seen = await settled(page, before);
      assert.strictEqual(seen.name, "latin.bas");
      assert.match(seen.message, /not UTF-8/);
      sameAsNative(seen, bytes);
      fs.rmSync(dir, { recursive: true, force: true });
    });

    await t.test("-E: the scrambled file downloads, and decodes as the command line's does", async () => {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-download-"));
      const session = await page.createCDPSession();
      await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
      const before = await runs(page);
      await page.select("#example", "game.bas");
      await page.click("#opt-e");
      seen = await settled(page, before);
      assert.ok(seen.args.includes("-E"));
      await page.click("#download");
      const file = path.join(downloads, "game.out");
      for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
      assert.ok(fs.existsSync(file), "no download");
      const downloaded = fs.readFileSync(file);
      assert.ok(downloaded.equals(Buffer.from(seen.output)), "the download is not the output");
      const want = native(seen.name, fs.readFileSync(path.join(root, "examples/game.bas")), seen.args.slice(2));
      assert.strictEqual(downloaded.length, want.output.length);
      assert.ok(decodeScrambled(downloaded).equals(decodeScrambled(want.output)));
      await page.click("#opt-e");
      fs.rmSync(downloads, { recursive: true, force: true });
    });

    await t.test("a link carries the program and its options", async () => {
      await page.select("#example", "diagnostics.bas");
      await settled(page, (await runs(page)) - 1);
      await page.click("#opt-r");
      await page.select("#opt-warn", "--warn");
      await page.click("#warn-unused-label");
      const from = await settled(page, (await runs(page)) - 1);
      assert.ok(from.args.includes("--warn=no-unused-label"), from.args.join(" "));
      await page.click("#share");
      const link = await page.evaluate(() => location.href);
      assert.match(link, /#program=/);
      const other = await browser.newPage();
      other.on("pageerror", (error) => problems.push(error.message));
      await other.goto(link);
      const opened = await settled(other, 0);
      assert.strictEqual(opened.source, from.source);
      assert.deepStrictEqual(opened.args, from.args);
      assert.deepStrictEqual(opened.output, from.output);
      assert.strictEqual(opened.message, "");
      await other.close();
    });

    await t.test("opened from its folder (file://) with the network off, the page converts", async () => {
      const other = await browser.newPage();
      other.on("pageerror", (error) => problems.push(error.message));
      const requests = [];
      other.on("request", (request) => requests.push(request.url()));
      await other.setOfflineMode(true);
      await other.goto(`file://${path.join(web, "index.html")}`);
      let opened = await settled(other, 0);
      assert.strictEqual(opened.name, "hello.bas");
      sameAsNative(opened, fs.readFileSync(path.join(root, "examples/hello.bas")));
      const before = await runs(other);
      await other.select("#example", "game.bas");
      opened = await settled(other, before);
      sameAsNative(opened, fs.readFileSync(path.join(root, "examples/game.bas")));
      await other.close();
      const outside = requests.filter((url) => !url.startsWith("file://") && !url.startsWith("blob:") && !url.startsWith("data:"));
      assert.deepStrictEqual(outside, [], "requests from the page opened from its folder");
      assert.ok(requests.some((url) => url.endsWith("/web/velprep-core.js")), requests.join("\n"));
    });

    await t.test("bad input: a malformed link, binary bytes, a 10 MB paste", async () => {
      for (const hash of ["#program=%%%", "#program=***", "#nothing", "#program=QUJD&options=-Z"]) {
        const other = await browser.newPage();
        other.on("pageerror", (error) => problems.push(error.message));
        await other.goto(`${origin}/index.html${hash}`);
        const opened = await settled(other, 0);
        assert.match(opened.message, /link/, `${hash}: ${opened.message}`);
        await other.close();
      }
      let before = await runs(page);
      await page.evaluate(() => {
        const s = document.getElementById("source");
        s.value = 'PRINT "A\0B"\nGOTO X\u0001\n';
        s.dispatchEvent(new Event("input"));
      });
      seen = await settled(page, before);
      assert.match(seen.message, /binary byte/);
      sameAsNative(seen, Buffer.from('PRINT "A\0B"\nGOTO X\u0001\n'));

      before = await runs(page);
      const started = Date.now();
      await page.evaluate(() => {
        const pasted = new DataTransfer();
        pasted.setData("text/plain", 'LOOP: PRINT "SOME TEXT TO FILL THE LINE"\n  GOTO LOOP\n'.repeat(200000));
        const s = document.getElementById("source");
        s.select();
        s.dispatchEvent(new ClipboardEvent("paste", { clipboardData: pasted, bubbles: true, cancelable: true }));
      });
      // The page runs a task of its own while the worker converts: the run is still on
      // its way when the task looks.
      const during = await page.evaluate(() => ({ busy: state.busy, shown: Number(document.body.dataset.runs || 0), sent: state.sent }));
      assert.ok(during.busy && during.shown < during.sent, `the page ran nothing while velprep converted: ${JSON.stringify(during)}`);
      seen = await settled(page, before);
      // velprep got the whole program; the editor holds its front, read-only.
      assert.match(seen.message, /10\.1 MB, too large to edit here/);
      assert.strictEqual(seen.source.split("\n").length, 1000);
      assert.ok(await page.evaluate(() => document.getElementById("source").readOnly));
      sameAsNative(seen, Buffer.from('LOOP: PRINT "SOME TEXT TO FILL THE LINE"\n  GOTO LOOP\n'.repeat(200000)));
      assert.ok(Date.now() - started < 20000);
      // A 10 MB file of arbitrary bytes (not text at all) opened from disk.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velprep-open-"));
      const noise = Buffer.alloc(10 * 1000 * 1000);
      for (let i = 0, x = 12345; i < noise.length; i++) {
        x = (x * 1103515245 + 12345) >>> 0;
        noise[i] = x >>> 24;
      }
      fs.writeFileSync(path.join(dir, "noise.bas"), noise);
      before = await runs(page);
      await (await page.$("#open")).uploadFile(path.join(dir, "noise.bas"));
      seen = await settled(page, before);
      fs.rmSync(dir, { recursive: true, force: true });
      assert.match(seen.message, /too large to edit here/);
      assert.match(seen.message, /binary bytes/);
      sameAsNative(seen, noise);
      // An example makes the editor editable again.
      before = await runs(page);
      await page.select("#example", "hello.bas");
      seen = await settled(page, before);
      assert.strictEqual(seen.message, "");
      assert.ok(!(await page.evaluate(() => document.getElementById("source").readOnly)));
    });

    assert.deepStrictEqual(problems, [], "errors on the page");
    assert.deepStrictEqual(elsewhere, [], "requests to other hosts");
  } finally {
    await browser.close();
    server.close();
  }
});
