// The page: the editor, the options, and the answers of velprep's core, which runs in a
// worker (velprep-core.js) so that no program, however large, holds up the page.
"use strict";

const $ = (id) => document.getElementById(id);
const source = $("source");
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Past these sizes the page shows only the front of a text; the run itself is whole.
const kShownBytes = 1 << 20;
const kShownPlaces = 2000;
const kLinkLimit = 1 << 20;  // bytes of program a link may carry
// A larger program is converted whole but not edited: a text area of many megabytes
// takes seconds to lay out, and the page would stop for them.
const kEditorLimit = 1 << 20;
const kPreviewLines = 1000;

let warningKinds = [];  // the names of the warnings, from velprep's core
let warningsOnByDefault = [];  // for each of them, whether it is on without any option

const state = {
  inputName: "program.bas",
  bytes: null,  // the bytes of an example or file as it was loaded, until it is edited
  lineStarts: [0],  // where each line of the editor's text begins
  places: [],
  result: null,
  sent: 0,  // id of the last run sent to the worker
  busy: false,
  again: false,  // the program or the options changed while a run was busy
  editedAt: 0,  // when the change that the next run answers was made
  latency: [],  // milliseconds from a change to its answer on the page, the latest last
  notice: "",  // what went wrong with a link, shown until the program is edited
  large: false,  // the program is too large to edit: the editor shows its front, read-only
  // The other files of the program, which its #include lines may name: {path, text}.
  files: [],
  shown: -1,  // the file in the editor: -1 the program (the input), else an index into `files`
  // While another file is shown: the program's bytes, text and whether it was read-only.
  input: null,
};

// --- the worker ---------------------------------------------------------------------

let worker = null;
function startWorker() {
  // From a file:// folder a worker cannot load a script of its own: it starts from the
  // text of the function that velprep-core.js defines.
  const blob = new Blob([`(${velprepWorkerScope.toString()})();`], { type: "text/javascript" });
  const url = URL.createObjectURL(blob);
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = (event) => {
    if ("ready" in event.data) started(event.data);
    else answered(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    showMessage(`velprep's core failed to start: ${event.message || "unknown error"}`, true);
  };
}

function inputBytes() {
  if (state.shown >= 0) return state.input.bytes;
  return state.bytes !== null ? state.bytes : encoder.encode(source.value);
}

// The name of the file in the editor, as the places of a run name it.
function shownName() {
  return state.shown >= 0 ? state.files[state.shown].path : state.inputName;
}

// A path as the page's files are named: "./lib/a.bas" and "lib/x/../a.bas" are "lib/a.bas".
function plainPath(path) {
  const parts = [];
  for (const part of path.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === ".." && parts.length > 0 && parts[parts.length - 1] !== "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}

function placeIsShown(place) {
  return plainPath(place.file || state.inputName) === plainPath(shownName());
}

// The file of the page that a place stands in: -1 the program, else an index into
// `state.files`; undefined for none of them.
function fileOfPlace(path) {
  if (plainPath(path) === plainPath(state.inputName)) return -1;
  const file = state.files.findIndex((f) => plainPath(f.path) === plainPath(path));
  return file >= 0 ? file : undefined;
}

// --- the files of a program -----------------------------------------------------------

// A file's path as an #include names it: folders and a name of letters, digits, dots,
// dashes and underscores, taken from the page's folder.
function validPath(path) {
  return /^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(path) && path.length <= 128 &&
    !path.split("/").some((part) => part === "." || part === "..");
}

function drawFiles() {
  const bar = $("files");
  bar.textContent = "";
  const tab = (name, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.setAttribute("role", "tab");
    button.className = "file-tab";
    button.textContent = name;
    button.dataset.file = String(index);
    button.setAttribute("aria-selected", String(index === state.shown));
    bar.appendChild(button);
    if (index >= 0) {
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "file-remove";
      remove.title = `Remove ${name} from the program`;
      remove.textContent = "×";
      remove.dataset.remove = String(index);
      bar.appendChild(remove);
    }
  };
  tab(state.inputName, -1);
  state.files.forEach((file, index) => tab(file.path, index));
  const add = document.createElement("button");
  add.type = "button";
  add.id = "add-file";
  add.textContent = "Add a file…";
  add.title = "A file that an #include line of the program may name";
  bar.appendChild(add);
}

// Shows file `index` (-1: the program) in the editor; what was shown is kept.
function showFile(index) {
  if (index === state.shown) return;
  if (state.shown < 0) {
    state.input = { bytes: inputBytes(), text: source.value, readOnly: source.readOnly };
  } else {
    state.files[state.shown].text = source.value;
  }
  state.shown = index;
  if (index < 0) {
    source.value = state.input.text;
    source.readOnly = state.input.readOnly;
    state.input = null;
  } else {
    source.value = state.files[index].text;
    source.readOnly = false;
  }
  source.scrollTop = 0;
  readView();
  indexLines();
  current = -1;
  drawFiles();
  drawEditor();
}

function addFile(path, text = "") {
  if (!validPath(path) || path === state.inputName || state.files.some((f) => f.path === path)) return false;
  state.files.push({ path, text });
  $("opt-directives").checked = true;
  drawFiles();
  showFile(state.files.length - 1);
  changed();
  return true;
}

function removeFile(index) {
  if (state.shown === index) showFile(-1);
  if (state.shown > index) state.shown--;
  state.files.splice(index, 1);
  drawFiles();
  changed();
}

function convert() {
  if (state.busy) {
    state.again = true;
    return;
  }
  state.busy = true;
  state.again = false;
  const bytes = inputBytes().slice();
  if (state.shown >= 0) state.files[state.shown].text = source.value;
  const files = state.files.map((file) => ({ path: file.path, bytes: encoder.encode(file.text) }));
  worker.postMessage({ id: ++state.sent, input: bytes, args: commandLine(), files, editedAt: state.editedAt }, [bytes.buffer]);
  $("status").textContent = "Converting…";
}

function answered(answer) {
  state.busy = false;
  if (state.again) {
    convert();  // an older answer is not shown: a newer program is on its way
    return;
  }
  if (!answer.ok) {
    showMessage(`velprep's core stopped on this program (${answer.message}). ` +
      "It most likely ran out of memory; the program is too large for the page.", true);
    $("status").textContent = "Stopped";
    return;
  }
  state.result = answer;
  render(answer);
  // The time from the change to the answer on the screen: the frame that shows it has
  // been laid out and painted when a task queued in its animation callback runs.
  const editedAt = state.editedAt;
  requestAnimationFrame(() => {
    setTimeout(() => {
      const latency = performance.now() - editedAt;
      state.latency.push(latency);
      $("status").textContent = `Converted in ${answer.milliseconds.toFixed(1)} ms (${latency.toFixed(0)} ms from the change to the screen)`;
      document.body.dataset.runs = String(answer.id);
    });
  });
}

// --- options ------------------------------------------------------------------------

function commandLine() {
  const args = [state.inputName, outputName()];
  const number = (id) => String(Math.max(0, Math.min(32767, Math.trunc(Number($(id).value) || 0))));
  if ($("opt-n").checked) args.push(`-N${number("opt-n-value")}`);
  if ($("opt-i").checked) args.push(`-I${number("opt-i-value")}`);
  if ($("opt-r").checked) args.push("-R");
  if ($("opt-w").checked) args.push("-W");
  if ($("opt-e").checked) args.push("-E");
  if ($("opt-all-targets").checked) args.push("--all-targets");
  if ($("opt-directives").checked) args.push("--directives");
  // The choice of warnings, then each warning whose box differs from what that choice gives.
  const mode = $("opt-warn").value;
  if (mode) args.push(mode);
  warningKinds.forEach((kind, i) => {
    const on = $(`warn-${kind}`).checked;
    if (on !== warningsOfMode(mode)[i]) args.push(on ? `--warn=${kind}` : `--warn=no-${kind}`);
  });
  if ($("opt-warn-error").checked) args.push("--warn=error");
  return args;
}

// Which warnings are on under the choice of the warnings control: "" (no option, those on
// by default), "--warn" (every one) or "--warn=none" (none).
function warningsOfMode(mode) {
  return warningKinds.map((kind, i) => (mode === "--warn" ? true : mode === "--warn=none" ? false : warningsOnByDefault[i]));
}

function setWarningBoxes(on) {
  warningKinds.forEach((kind, i) => {
    $(`warn-${kind}`).checked = on[i];
  });
}

function outputName() {
  return state.inputName.replace(/\.[^.]*$/, "") + ".out";
}

function showCommandLine() {
  const args = commandLine();
  $("command-line").textContent = `velprep ${args.join(" ")}`;
  $("input-name").textContent = state.inputName;
  $("output-name").textContent = outputName();
}

// Sets the controls from the options of a command line; answers the options it does not know.
function applyOptions(options) {
  $("opt-n").checked = $("opt-i").checked = $("opt-r").checked = $("opt-w").checked = $("opt-e").checked = false;
  $("opt-all-targets").checked = false;
  $("opt-directives").checked = false;
  $("opt-warn").value = "";
  $("opt-warn-error").checked = false;
  // The warning options apply in the order given, as on the command line.
  const on = warningsOfMode("");
  const unknown = [];
  for (const option of options) {
    let m;
    if ((m = /^-([NI])(\d{1,5})$/i.exec(option))) {
      $(`opt-${m[1].toLowerCase()}`).checked = true;
      $(`opt-${m[1].toLowerCase()}-value`).value = String(Math.min(32767, Number(m[2])));
    } else if (/^-[RWE]$/i.test(option)) {
      $(`opt-${option[1].toLowerCase()}`).checked = true;
    } else if (option === "--all-targets") {
      $("opt-all-targets").checked = true;
    } else if (option === "--directives") {
      $("opt-directives").checked = true;
    } else if (option === "--warn" || option === "--warn=none") {
      $("opt-warn").value = option;
      on.splice(0, on.length, ...warningsOfMode(option));
    } else if (option === "--warn=error") {
      $("opt-warn-error").checked = true;
    } else if ((m = /^--warn=(no-)?(.+)$/.exec(option)) && warningKinds.includes(m[2])) {
      on[warningKinds.indexOf(m[2])] = !m[1];
    } else {
      unknown.push(option);
    }
  }
  setWarningBoxes(on);
  return unknown;
}

// --- the editor ---------------------------------------------------------------------

let lineHeight = 18;
let charWidth = 8;
function measure() {
  const probe = document.createElement("span");
  probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:13px/18px var(--mono)";
  probe.textContent = "M".repeat(100);
  document.body.appendChild(probe);
  charWidth = probe.getBoundingClientRect().width / 100;
  lineHeight = parseFloat(getComputedStyle(source).lineHeight) || 18;
  probe.remove();
}

function indexLines() {
  const text = source.value;
  const starts = [0];
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  state.lineStarts = starts;
}

function lineText(line) {
  const starts = state.lineStarts;
  if (line < 1 || line > starts.length) return "";
  const end = line < starts.length ? starts[line] - 1 : source.value.length;
  return source.value.slice(starts[line - 1], end);
}

// The core's columns count the bytes of the line (UTF-8); the editor counts characters.
function characterIndex(text, column) {
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < column - 1) {
    const code = text.codePointAt(i);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    i += code >= 0x10000 ? 2 : 1;
  }
  return i;
}

// Where a character of a line stands on the screen, in character cells (tabs stop every 8).
function cellOf(text, index) {
  let cell = 0;
  for (let i = 0; i < index && i < text.length; i++) cell = text[i] === "\t" ? (Math.floor(cell / 8) + 1) * 8 : cell + 1;
  return cell;
}

// The place of a diagnostic in the editor's text: [start, end) offsets.
function rangeOf(place) {
  if (place.line < 1 || place.line > state.lineStarts.length) return null;
  const text = lineText(place.line);
  const lineStart = state.lineStarts[place.line - 1];
  if (place.column < 1) return { line: place.line, start: lineStart, end: lineStart + text.length, whole: true };
  const from = characterIndex(text, place.column);
  let to = from;
  while (to < text.length && /[A-Za-z0-9_]/.test(text[to])) to++;
  if (to === from) to = Math.min(text.length, from + 1);
  return { line: place.line, start: lineStart + from, end: lineStart + to, from, to, whole: false };
}

// The editor's scroll position and height, read where the page is laid out anyway (a
// scroll, a resize, a program set): drawing the marks after an answer reads no layout,
// which would lay out the whole page once more.
const view = { top: 0, left: 0, height: 0 };
function readView() {
  view.top = source.scrollTop;
  view.left = source.scrollLeft;
  view.height = source.clientHeight;
}

let current = -1;  // the place chosen in the list
function drawEditor() {
  const top = view.top;
  const first = Math.max(1, Math.floor(top / lineHeight) + 1);
  const last = Math.min(state.lineStarts.length, first + Math.ceil(view.height / lineHeight) + 1);
  const byLine = new Map();
  state.places.forEach((place, index) => {
    if (placeIsShown(place) && place.line >= first && place.line <= last) {
      if (!byLine.has(place.line)) byLine.set(place.line, []);
      byLine.get(place.line).push(index);
    }
  });
  const gutter = $("gutter-lines");
  gutter.style.transform = `translateY(${(first - 1) * lineHeight - top}px)`;
  const numbers = [];
  for (let line = first; line <= last; line++) {
    const here = byLine.get(line);
    const kind = here ? (here.some((i) => !state.places[i].warning) ? "has-error" : "has-warning") : "";
    numbers.push(`<div class="${kind}">${line}</div>`);
  }
  gutter.innerHTML = numbers.join("");

  const marks = $("marks");
  marks.textContent = "";
  for (const [line, indexes] of byLine) {
    const text = lineText(line);
    for (const index of indexes) {
      const place = state.places[index];
      const range = rangeOf(place);
      if (!range) continue;
      const mark = document.createElement("div");
      mark.className = `mark${place.warning ? " warning" : ""}${range.whole ? " line" : ""}${index === current ? " current" : ""}`;
      mark.dataset.place = String(index);
      const fromCell = range.whole ? 0 : cellOf(text, range.from);
      const toCell = range.whole ? Math.max(1, cellOf(text, text.length)) : cellOf(text, range.to);
      mark.style.top = `${(line - 1) * lineHeight - top}px`;
      mark.style.left = `${6 + fromCell * charWidth - view.left}px`;
      mark.style.width = `${Math.max(1, toCell - fromCell) * charWidth}px`;
      marks.appendChild(mark);
    }
  }
}

function goToPlace(index) {
  const place = state.places[index];
  // A place in another file of the program shows that file first.
  if (!placeIsShown(place)) {
    const file = fileOfPlace(place.file);
    if (file === undefined) return;
    showFile(file);
  }
  const range = rangeOf(place);
  if (!range) return;
  current = index;
  source.focus();
  source.setSelectionRange(range.start, range.end);
  source.scrollTop = Math.max(0, (range.line - 1) * lineHeight - view.height / 3);
  readView();
  drawEditor();
  for (const item of $("places").children) item.classList.toggle("current", item.dataset.place === String(index));
}

// --- the answers --------------------------------------------------------------------

function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function shorten(text) {
  return text.length > kShownBytes ? `${text.slice(0, kShownBytes)}\n… (${text.length - kShownBytes} more characters)` : text;
}

function render(answer) {
  state.places = answer.places;
  current = -1;
  const scrambled = commandLine().includes("-E");
  const output = $("output");
  output.classList.toggle("scrambled", scrambled);
  state.outputLines = null;
  $("output-size").textContent = `${answer.output.length} bytes`;
  $("download").disabled = answer.output.length === 0;
  if (scrambled) {
    // The scrambled file is bytes, not text: its size and the front of it in hex.
    const hex = Array.from(answer.output.slice(0, 512), (b) => b.toString(16).padStart(2, "0")).join(" ");
    output.textContent = `A scrambled file of ${answer.output.length} bytes (Download keeps it).\n\n${hex}${answer.output.length > 512 ? " …" : ""}`;
  } else {
    // The output is one text, laid out at once; a click finds its line by its height.
    const text = decoder.decode(answer.output.length > kShownBytes ? answer.output.slice(0, kShownBytes) : answer.output);
    const lines = text.split("\n");
    if (lines[lines.length - 1] === "") lines.pop();
    const html = [];
    state.outputLines = lines;
    for (const line of lines) {
      const shown = escapeHtml(line.replace(/\r$/, ""));
      html.push(/^\d/.test(line) ? shown : `<span class="diagnostic">${shown}</span>`);
    }
    output.innerHTML = html.join("\n");
  }

  const list = $("places");
  list.textContent = "";
  const fragment = document.createDocumentFragment();
  answer.places.slice(0, kShownPlaces).forEach((place, index) => {
    const item = document.createElement("li");
    item.className = place.warning ? "warning" : "error";
    item.tabIndex = 0;
    item.dataset.place = String(index);
    const line = `${place.line}:${place.column || ""}`.replace(/:$/, "");
    const inFile = place.file && place.file !== state.inputName ? `${place.file}:` : "";
    const where = place.line === 0 ? "the whole run" : `${inFile}${line}`;
    const kind = document.createElement("span");
    kind.className = "kind";
    kind.textContent = place.warning ? "warning" : "error";
    item.append(`${where} `, kind, `: ${place.text}${place.warning ? ` [-W${place.name}]` : ""}`);
    fragment.appendChild(item);
  });
  list.appendChild(fragment);
  const errors = answer.places.filter((p) => !p.warning).length;
  $("place-count").textContent = `${errors} error${errors === 1 ? "" : "s"}, ${answer.places.length - errors} warning${answer.places.length - errors === 1 ? "" : "s"}` +
    (answer.places.length > kShownPlaces ? ` (the first ${kShownPlaces} shown)` : "");
  $("console").textContent = shorten(answer.console);
  $("errors").textContent = shorten(answer.errors);
  $("exit-status").textContent = `exit status ${answer.status}`;
  drawEditor();
}

// --- messages about the input -------------------------------------------------------

function showMessage(text, bad) {
  const box = $("message");
  box.hidden = !text;
  box.textContent = text || "";
  box.classList.toggle("bad", Boolean(bad));
}

// What the page tells about a program before velprep's own answer: its size, and bytes
// that are not text. The run is made all the same, as the command line makes it.
function describeInput() {
  const bytes = inputBytes();
  const notes = [];
  if (state.large) {
    notes.push(`This program is ${(bytes.length / 1048576).toFixed(1)} MB, too large to edit here: the editor shows ` +
      `its first ${kPreviewLines} lines, read-only, and velprep converts the whole program (it reads at most 600 ` +
      "statements). Choose an example or open a smaller file to edit again.");
  }
  let controls = 0;
  let firstLine = 0;
  // A large program is looked at over its front only: the look must not hold up the page.
  const scan = Math.min(bytes.length, kEditorLimit);
  let line = 1;
  for (let i = 0; i < scan; i++) {
    const b = bytes[i];
    if (b === 10) line++;
    else if ((b < 32 && b !== 9 && b !== 13 && b !== 26) || b === 127) {
      if (controls++ === 0) firstLine = line;
    }
  }
  if (controls > 0) {
    const counted = scan < bytes.length ? ` in its first ${scan} bytes` : "";
    notes.push(`This program holds ${controls} binary byte${controls === 1 ? "" : "s"}${counted} (control characters such as NUL), ` +
      `the first on line ${firstLine}. velprep converts them as they stand, as the command line does; ` +
      "the editor cannot show them.");
  }
  if (state.bytes !== null && !state.large && !isUtf8(state.bytes)) {
    notes.push("This file is not UTF-8 text: the editor shows its bytes as Latin-1 characters, and velprep " +
      "gets the file's own bytes until the program is edited.");
  }
  if (state.notice) notes.unshift(state.notice);
  showMessage(notes.join("\n"), Boolean(state.notice));
}

// --- loading programs ---------------------------------------------------------------

function setProgram(name, bytes, text) {
  if (state.shown >= 0) {
    state.files[state.shown].text = source.value;
    state.shown = -1;
    state.input = null;
  }
  state.inputName = /^[A-Za-z0-9_.-]{1,64}$/.test(name) ? name : "program.bas";
  drawFiles();
  if (text.length > kEditorLimit) {
    takeLargeProgram(bytes || encoder.encode(text), text);
    return;
  }
  state.large = false;
  source.readOnly = false;
  source.value = text;
  source.scrollTop = 0;
  readView();
  // Bytes that the editor's text gives back unchanged need not be kept apart (the editor
  // turns a carriage return into a line feed).
  const same = bytes === null || equalBytes(encoder.encode(source.value), bytes);
  state.bytes = same ? null : bytes;
  source.scrollTop = 0;
  changed();
}

// A program too large to edit: velprep gets its bytes, the editor shows its front.
function takeLargeProgram(bytes, text) {
  let end = 0;
  for (let line = 0; line < kPreviewLines && end !== -1; line++) end = text.indexOf("\n", end + (line > 0 ? 1 : 0));
  state.large = true;
  state.bytes = bytes;
  source.readOnly = true;
  source.value = end === -1 ? text.slice(0, kEditorLimit) : text.slice(0, Math.min(end, kEditorLimit));
  source.scrollTop = 0;
  readView();
  changed();
}

function equalBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function isUtf8(bytes) {
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

// The editor shows bytes that are not UTF-8 as Latin-1 characters; the run gets the bytes.
function textOf(bytes) {
  if (isUtf8(bytes)) return decoder.decode(bytes);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return text;
}

// `at`: when the change was made (an event's time stamp), for the page's latency figure.
function changed(at = performance.now()) {
  state.editedAt = at;
  indexLines();
  $("input-size").textContent = `${state.lineStarts.length} lines`;
  showCommandLine();
  describeInput();
  drawEditor();
  convert();
}

// The link: #program=BASE64URL&options=ARGS, the program's bytes in base64url and the
// options after the file names, separated by blanks.
function toBase64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error("the program is not base64url text");
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function share() {
  const bytes = inputBytes();
  if (bytes.length > kLinkLimit) {
    showMessage(`The program is too large for a link (${bytes.length} bytes; a link carries at most ${kLinkLimit}). Download it instead.`, true);
    return;
  }
  const options = commandLine().slice(2).join(" ");
  const fragment = `program=${toBase64Url(bytes)}&name=${encodeURIComponent(state.inputName)}&options=${encodeURIComponent(options)}`;
  history.replaceState(null, "", `#${fragment}`);
  $("status").textContent = "The address now carries the program: copy it to share it.";
  if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(location.href).catch(() => {});
}

// Answers true when the address carried a program.
function openLink() {
  const hash = location.hash.slice(1);
  if (!hash) return false;
  try {
    const fields = new Map();
    for (const part of hash.split("&")) {
      const equals = part.indexOf("=");
      if (equals < 0) throw new Error(`"${part.slice(0, 40)}" is not a field of the link`);
      fields.set(part.slice(0, equals), decodeURIComponent(part.slice(equals + 1)));
    }
    if (!fields.has("program")) throw new Error("it names no program");
    const bytes = fromBase64Url(fields.get("program"));
    const options = (fields.get("options") || "").split(" ").filter(Boolean);
    const unknown = applyOptions(options);
    state.notice = unknown.length ? `The link's options ${unknown.join(" ")} are not the page's; they were left out.` : "";
    setProgram(fields.get("name") || "program.bas", bytes, textOf(bytes));
    return true;
  } catch (error) {
    state.notice = `The link could not be read (${error.message}). The page shows an example instead.`;
    return false;
  }
}

function loadExample(name) {
  const example = VELPREP_EXAMPLES.find((e) => e.name === name);
  if (!example) return;
  $("example").value = name;
  const bytes = Uint8Array.from(example.text, (c) => c.charCodeAt(0));
  setProgram(example.name, bytes, textOf(bytes));
}

// --- set-up -------------------------------------------------------------------------

// The module is ready: the warnings' controls are made, and the program of the link, or
// an example, is converted.
function started(message) {
  if (!message.ready) {
    showMessage(`velprep's core failed to start: ${message.message}`, true);
    return;
  }
  warningKinds = message.warningNames;
  warningsOnByDefault = message.warningsOnByDefault;
  const kinds = $("warning-kinds");
  warningKinds.forEach((kind, i) => {
    const label = document.createElement("label");
    label.title = `--warn=${kind} turns it on, --warn=no-${kind} off` + (warningsOnByDefault[i] ? " (on by default)" : " (off by default)");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = `warn-${kind}`;
    box.checked = warningsOnByDefault[i];
    label.append(box, ` ${kind}`);
    kinds.appendChild(label);
  });
  if (!openLink()) loadExample("hello.bas");
  window.addEventListener("hashchange", openLink);
}

function setUp() {
  for (const example of VELPREP_EXAMPLES) {
    const option = document.createElement("option");
    option.value = option.textContent = example.name;
    $("example").appendChild(option);
  }
  measure();
  startWorker();

  source.addEventListener("input", (event) => {
    if (state.shown >= 0) {
      state.files[state.shown].text = source.value;
      changed(event.timeStamp);
      return;
    }
    state.bytes = null;
    state.notice = "";
    if (source.value.length > kEditorLimit) {
      const text = source.value;
      takeLargeProgram(encoder.encode(text), text);
      return;
    }
    changed(event.timeStamp);
  });
  // A paste that would make the program too large to edit is taken apart from the editor.
  source.addEventListener("paste", (event) => {
    const pasted = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (source.value.length - (source.selectionEnd - source.selectionStart) + pasted.length <= kEditorLimit) return;
    event.preventDefault();
    const text = source.value.slice(0, source.selectionStart) + pasted + source.value.slice(source.selectionEnd);
    state.notice = "";
    takeLargeProgram(encoder.encode(text), text);
  });
  source.addEventListener("scroll", () => {
    readView();
    drawEditor();
  });
  window.addEventListener("resize", () => {
    readView();
    drawEditor();
  });
  // A new choice of warnings sets the boxes of the warnings to what it gives.
  $("opt-warn").addEventListener("input", () => setWarningBoxes(warningsOfMode($("opt-warn").value)));
  $("options").addEventListener("input", (event) => {
    state.editedAt = event.timeStamp;
    showCommandLine();
    convert();
  });
  $("options").addEventListener("submit", (event) => event.preventDefault());
  $("example").addEventListener("change", (event) => event.target.value && loadExample(event.target.value));
  $("open").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    setProgram(file.name, bytes, textOf(bytes));
    event.target.value = "";
  });
  $("share").addEventListener("click", share);
  $("files").addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (!button) return;
    if (button.id === "add-file") {
      const path = window.prompt("The path of the new file, as an #include names it (lib/sound.bas):", "");
      if (path !== null && !addFile(path.trim())) {
        showMessage(`"${path}" cannot be added: a path of letters, digits, dots, dashes and underscores, ` +
          "with / between folders, that no other file of the program has.", true);
      }
    } else if (button.dataset.remove !== undefined) {
      removeFile(Number(button.dataset.remove));
    } else if (button.dataset.file !== undefined) {
      showFile(Number(button.dataset.file));
    }
  });
  $("places").addEventListener("click", (event) => {
    const item = event.target.closest("li");
    if (item) goToPlace(Number(item.dataset.place));
  });
  $("places").addEventListener("keydown", (event) => {
    const item = event.target.closest("li");
    if (item && event.key === "Enter") goToPlace(Number(item.dataset.place));
  });
  // A click on an output line leads to the input line it came from, through the map.
  $("output").addEventListener("click", (event) => {
    if (!state.result || !state.outputLines) return;
    const output = $("output");
    const row = Math.floor((event.clientY - output.getBoundingClientRect().top + output.scrollTop) / lineHeight);
    const number = /^(\d+)\s/.exec(state.outputLines[row] || "");
    if (!number) return;
    // A map of many files (format 2) names each statement's file before its line.
    const rows = state.result.map.split("\n");
    const manyFiles = rows[0].split("\t")[1] === "2";
    const paths = rows.filter((r) => r.startsWith("file\t")).map((r) => r.split("\t")[4]);
    const entry = rows.find((r) => r.startsWith(`${number[1]}\t`));
    const fields = entry ? entry.split("\t") : [];
    const line = entry ? Number(fields[manyFiles ? 2 : 1]) : 0;
    if (manyFiles && entry) {
      const file = Number(fields[1]) === 0 ? -1 : fileOfPlace(paths[Number(fields[1])] || "");
      if (file === undefined) return;
      showFile(file);
    } else {
      showFile(-1);
    }
    if (line < 1 || line > state.lineStarts.length) return;
    source.focus();
    source.setSelectionRange(state.lineStarts[line - 1], state.lineStarts[line - 1] + lineText(line).length);
    source.scrollTop = Math.max(0, (line - 1) * lineHeight - view.height / 3);
  });
  $("download").addEventListener("click", () => {
    if (!state.result) return;
    const url = URL.createObjectURL(new Blob([state.result.output], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = outputName();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });
  // The program of the link, or an example, comes once the core is ready (started), so
  // that the link's warning options are known.
}

setUp();
