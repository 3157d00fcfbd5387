// The ZORVI machine page: an editor, the assembler, and the machine with its
// trace, all on the C++ cores compiled to WebAssembly (zorvi_core.js). The
// machine runs in time slices of a few milliseconds, so the page answers
// between them whatever the program does; WAIT and NOP pause in real time
// by waiting between slices, never by blocking.
import { createEditor } from './editor.js';
import { TracePane } from './trace-pane.js';
import { DEVICES, DEVICE_NAMES, makeDigit, showDigit, devicesToLink, devicesFromLink } from './devices.js';
import * as prefs from './prefs.js';
import { instructionFacts } from './facts.js';
import { createLanguageClient, plainMarkdown } from './lsp.js';
import { renderMarkdown } from './markdown.js';

// What zw_run answers (web/src/machine.cpp).
const RUN_BUDGET = 0, RUN_STOP = 1, RUN_UNIMPLEMENTED = 2, RUN_BREAKPOINT = 3, RUN_PAUSE = 4;
// Offsets in the machine view (struct View in machine.cpp).
const VIEW = { memory: 0, reg: 256, pc: 260, sp: 261, rs: 262, rsi: 263, ports: 264, op: 274, size: 276 };
const CODE_CALL = 192;
const SPEEDS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 10000, 100000, 1000000, Infinity];
const SLICE_MS = 12;           // longest stretch the machine runs before the page gets its turn
const TRACED_SLICE_MS = 8;     // the same with the trace on, whose frames cost more
const CALL_MS = 3;             // what one call of zw_run aims to take at full speed
const MAX_BATCH = 250000;
// At full speed with the trace off the view changes faster than anyone
// reads it; drawing it every frame would take a third of the machine's
// time. It is drawn this often instead (a frame with nothing to draw costs
// next to nothing), and at once when the run ends.
const FAST_VIEW_MS = 100;
const TRACE_SHOWN_RUNNING = 64 * 1024;    // bytes of the trace's end shown while the machine runs
const TRACE_SHOWN = 2 * 1024 * 1024;      // and when it does not
const CHECK_DELAY_MS = 250;    // assemble for diagnostics this long after the last key
const STORE_DELAY_MS = 300;    // keep the source this long after the last key
const NO_PROGRAM = 'No program is loaded: fix the errors above and assemble again.';

const $ = (id) => document.getElementById(id);
const pad3 = (v) => String(v).padStart(3, '0');
const latin1 = new TextDecoder('latin1');
const utf8 = new TextDecoder('utf-8');
const utf8Encoder = new TextEncoder();

let M = null;                  // the core module
let facts = null;              // what the instruction table says, for the editor and the reference
let lang = null;               // the language service (zw_lsp)
let langDoc = null;            // the editor's text the service has
let loaded = false;            // an image is in the machine
let imageBytes = null;         // the image as assembled or loaded (for Save .bin)
let lineOfAddress = null;      // Int32Array(256): source line of the instruction at each address, or 0
let programName = 'program';
let run = null;                // the run in progress: { kind, clock, first }
let renderQueued = false;
let renderedAt = 0;            // performance.now() of the last drawing of the view
let checkTimer = 0;
let storeTimer = 0;
let savedText = '';            // the text as last saved, loaded or opened: closing with other text asks
let hex = false;
let stopReason = '';           // why the last run ended, when a breakpoint held it
let batch = 20000;             // steps per call of zw_run at full speed, sized to CALL_MS
let devices = new Array(10).fill('leds');   // what each port is shown as
let trace = null;

// ---- the core ---------------------------------------------------------

function heap() { return M.HEAPU8; }

function readText(ptr, len) { return latin1.decode(heap().subarray(ptr, ptr + len)); }

function coreText() { return readText(M._zw_text(), M._zw_text_length()); }

function readView(which) {
  const p = M._zw_view(which);
  return heap().slice(p, p + VIEW.size);
}

// The instruction at `address` of a 256-byte memory: { text, size }.
function decodeAt(memory, address) {
  const room = M._zw_image_buffer();
  const saved = heap().slice(room, room + 256);
  heap().set(memory.subarray(0, 256), room);
  const size = M._zw_decode(room, address);
  const text = coreText();
  heap().set(saved, room);
  return { text, size };
}

function loadImage(bytes) {
  const room = heap().subarray(M._zw_image_buffer(), M._zw_image_buffer() + 256);
  room.fill(0);
  room.set(bytes.subarray(0, 256));
  M._zw_load(Math.min(bytes.length, 256));
  imageBytes = bytes;
  loaded = true;
  stopReason = '';
  syncBreakpoints();
  M._zw_disassemble();
  $('disassembly').textContent = coreText();
  buildListing();
}

// An empty machine: what a failed Assemble leaves, so that nothing of the
// previous program stays on screen.
function clearMachine() {
  heap().fill(0, M._zw_image_buffer(), M._zw_image_buffer() + 256);
  M._zw_load(0);
  loaded = false;
  imageBytes = null;
  lineOfAddress = null;
  stopReason = '';
  $('disassembly').textContent = '';
  $('code-listing').textContent = '';
}

// ---- the editor -------------------------------------------------------

let editor = null;

function onEditorChange(update) {
  if (!update.docChanged) return;
  syncBreakpoints();
  scheduleCheck();
  clearTimeout(storeTimer);
  storeTimer = setTimeout(storeSource, STORE_DELAY_MS);
  requestRender();
}

function storeSource() {
  clearTimeout(storeTimer);
  if (editor) prefs.saveSource(editor.getText(), programName);
}

function setSource(text, name) {
  if (name) programName = name;
  editor.setText(text);
  savedText = text;
  nameGutter();
  editor.setMarks([]);
  editor.setLint([]);
  storeSource();
  scheduleCheck();
}

// The page's gutter keeps its id across editor states.
function nameGutter() {
  // The scrolled view is a tab stop of its own, so a keyboard can scroll it.
  editor.view.scrollDOM.tabIndex = 0;
  editor.view.scrollDOM.setAttribute('aria-label', 'Source, scrolled view');
  const g = document.querySelector('#editor-box .cm-zorvi-lines');
  if (g) {
    g.id = 'gutter';
    g.setAttribute('aria-label', 'Line numbers and breakpoints');
  }
}

// ---- breakpoints ------------------------------------------------------

// A breakpoint belongs to a place in the source; it holds the machine
// before the instruction assembled from that line. A click on a line
// without an instruction sets it on the next line that has one.
function toggleBreakpoint(line) {
  const lines = editor.breakpointLines();
  if (lines.includes(line)) {
    editor.setBreakpointLines(lines.filter((l) => l !== line));
  } else {
    let target = line;
    if (lineOfAddress && !editor.editedSinceAssemble()) {
      const withCode = new Set(Array.from(lineOfAddress).filter((l) => l > 0));
      while (target <= editor.lineCount() && !withCode.has(target)) target++;
      if (target > editor.lineCount()) target = line;
    }
    editor.setBreakpointLines([...lines, target]);
  }
  syncBreakpoints();
}

// The machine's breakpoints: the addresses of the instructions assembled
// from the lines that hold one (the lines of the text as assembled).
function syncBreakpoints() {
  if (!M || !editor) return;
  const bp = heap().subarray(M._zw_breakpoints(), M._zw_breakpoints() + 256);
  bp.fill(0);
  if (!lineOfAddress) return;
  const lines = new Set(editor.breakpointLines().map((n) => editor.assembledLine(n)));
  for (let a = 0; a < 256; a++) if (lines.has(lineOfAddress[a])) bp[a] = 1;
}

// ---- the assembler ----------------------------------------------------

// One assembly of the editor's text: { ok, image, lineOfAddress, console,
// diagnostics: [{ line, column, severity, message }] }.
function assembleSource() {
  const bytes = utf8Encoder.encode(editor.getText());
  const cap = M._zw_source_capacity();
  if (bytes.length > cap) {
    return {
      ok: false, console: '', tooLong: true,
      diagnostics: [{ line: 0, column: 0, severity: 'error', message: `The source is ${bytes.length.toLocaleString('en')} bytes; the assembler takes at most ${cap.toLocaleString('en')}.` }],
    };
  }
  heap().set(bytes, M._zw_source_buffer());
  const status = M._zw_assemble(bytes.length);
  const result = { ok: status === 0, console: coreText(), diagnostics: [] };
  const image = M._zw_asm_image();
  result.image = heap().slice(image, image + 256);
  result.lineOfAddress = new Int32Array(256);
  for (let a = 0; a < 256; a++) result.lineOfAddress[a] = M._zw_asm_line_of_address(a);
  const count = M._zw_asm_diagnostic_count();
  for (let i = 0; i < count; i++) {
    M._zw_asm_diagnostic(i);
    result.diagnostics.push({
      line: M._zw_asm_diagnostic_line(),
      column: M._zw_asm_diagnostic_column(),
      severity: M._zw_asm_diagnostic_is_error() ? 'error' : 'warning',
      message: coreText(),
    });
  }
  return result;
}

// The list under the editor and the gutter's marks: one list of
// diagnostics, [{ line, column, severity, message }], the same the lint
// marks show. `ok` says what an empty list means.
function showDiagnostics(diagnostics, ok) {
  const list = $('diagnostics');
  list.textContent = '';
  for (const d of diagnostics) {
    const li = document.createElement('li');
    li.className = d.severity;
    li.dataset.line = String(d.line);
    li.dataset.severity = d.severity;
    li.tabIndex = 0;
    const where = d.line > 0 ? `line ${d.line}${d.column > 0 ? `:${d.column}` : ''}: ` : '';
    li.textContent = `${where}${d.severity}: ${d.message}`;
    li.title = li.textContent;
    list.appendChild(li);
  }
  if (diagnostics.length === 0) {
    const li = document.createElement('li');
    li.className = 'ok';
    li.textContent = ok ? 'No errors.' : 'The assembly failed.';
    list.appendChild(li);
  }
  editor.setMarks(diagnostics);
}

// One analysis of the editor's text for the list, the gutter and the lint
// marks: the language service's diagnostics when the page has it, else the
// assembler's (`assembled`, or a fresh assembly). `assembled` also tells
// an empty list of a failed Assemble from a clean one.
function checkSource(assembled) {
  if (assembled && assembled.tooLong) {
    showDiagnostics(assembled.diagnostics, false);
    editor.setLint([]);
    return;
  }
  if (!lang) {
    const result = assembled || assembleSource();
    showDiagnostics(result.diagnostics, result.ok);
    editor.setLint(result.tooLong ? [] : lintMarks(result.diagnostics));
    return;
  }
  if (utf8Encoder.encode(editor.getText()).length > M._zw_source_capacity()) {
    checkSource(assembleSource());
    return;
  }
  const state = editor.view.state;
  syncLanguage(state);
  const listed = published.map((d) => ({
    line: d.range.start.line + 1,
    column: d.range.start.character + 1,
    severity: SEVERITIES[d.severity] || 'error',
    message: d.message,
  }));
  showDiagnostics(listed, assembled ? assembled.ok : true);
  editor.setLint(lintMarks(listed));
}

// ---- the language service: lint marks, quick fixes, hover, completion --

const SEVERITIES = { 1: 'error', 2: 'warning', 3: 'info', 4: 'hint' };
let published = [];            // what the service published for langDoc

// The service's copy of the text brought up to the editor's: one analysis
// per new text, whichever of the checks, hover or completion asks first.
function syncLanguage(state) {
  if (!lang || langDoc === state.doc) return;
  langDoc = state.doc;
  published = lang.update(state.doc.toString());
}

function positionOf(doc, p) {
  const line = doc.line(Math.max(1, Math.min(doc.lines, p.line + 1)));
  return Math.min(line.to, line.from + p.character);
}

// The service's diagnostics at their ranges, each with its "did you mean"
// fixes; without the service, the assembler's at their line and column.
function lintMarks(assembled) {
  const state = editor.view.state;
  const doc = state.doc;
  if (!lang) {
    return assembled.filter((d) => d.line >= 1 && d.line <= doc.lines).map((d) => {
      const line = doc.line(d.line);
      const from = d.column > 0 ? Math.min(line.to, line.from + d.column - 1) : line.from;
      return { from, to: line.to, severity: d.severity, message: d.message };
    });
  }
  syncLanguage(state);
  const fixes = published.length > 0 ? lang.quickFixes(doc.lines) : [];
  return published.map((d) => {
    let from = positionOf(doc, d.range.start);
    let to = positionOf(doc, d.range.end);
    if (to <= from) to = doc.lineAt(from).to;
    const actions = fixes.filter((f) => f.messages.includes(d.message)).map((f) => ({
      name: f.title,
      apply(view) {
        if (view.state.doc !== doc) return;     // the text changed since: the next check offers fresh fixes
        view.dispatch({ changes: f.edits.map((e) => ({ from: positionOf(doc, e.range.start), to: positionOf(doc, e.range.end), insert: e.newText })) });
      },
    }));
    return { from, to, severity: SEVERITIES[d.severity] || 'error', message: d.message, actions };
  });
}

function hoverAt(state, pos) {
  const line = state.doc.lineAt(pos);
  if (lang) {
    syncLanguage(state);
    const text = plainMarkdown(lang.hover(line.number - 1, pos - line.from));
    if (text) return text;
  }
  const word = state.wordAt(pos);
  return word ? facts.describe(state.sliceDoc(word.from, word.to)) : '';
}

function complete(ctx) {
  const word = ctx.matchBefore(/[$#]?[A-Za-z0-9_]*$/);
  if (!word || (word.from === word.to && !ctx.explicit)) return null;
  const line = ctx.state.doc.lineAt(ctx.pos);
  let items = [];
  if (lang) {
    syncLanguage(ctx.state);
    items = lang.completion(line.number - 1, ctx.pos - line.from).map((i) => ({
      label: i.label,
      detail: i.detail || undefined,
      info: typeof i.documentation === 'string' ? i.documentation : i.documentation ? plainMarkdown(i.documentation.value || '') : undefined,
      apply: i.insertText || (i.textEdit && i.textEdit.newText) || i.label,
      type: 'keyword',
    }));
  }
  if (items.length === 0 && /^[ \t]+[A-Za-z]*$/.test(ctx.state.sliceDoc(line.from, ctx.pos))) {
    items = facts.mnemonics.map((m) => ({ label: m.toLowerCase(), detail: facts.describe(m).split('\n')[0], type: 'keyword' }));
  }
  return items.length > 0 ? { from: word.from, options: items, validFor: /^[$#]?[A-Za-z0-9_]*$/ } : null;
}

// The diagnostics as the student types: an assembly after a pause in the
// typing. A long source takes long to assemble, and the page cannot type
// meanwhile, so the pause waited for grows with the time the last check took.
let checkCost = 0;
function scheduleCheck() {
  clearTimeout(checkTimer);
  const delay = checkCost < 30 ? CHECK_DELAY_MS : Math.min(10000, 1000 + 4 * checkCost);
  checkTimer = setTimeout(() => {
    if (!M) return;
    const t0 = performance.now();
    checkSource(null);
    checkCost = performance.now() - t0;
  }, delay);
}

function doAssemble() {
  if (!M) return;
  stopRun();
  clearTimeout(checkTimer);
  const t0 = performance.now();
  const result = assembleSource();
  checkCost = performance.now() - t0;
  checkSource(result);
  $('assembler-output').textContent = result.console;
  if (!result.ok) {
    clearMachine();
    $('examples').value = '';
    setMode('error');
    announce(`Assembly failed with ${result.diagnostics.filter((d) => d.severity === 'error').length || 1} error(s). No program is loaded.`);
    render();
    return;
  }
  lineOfAddress = result.lineOfAddress;
  editor.markAssembled();
  loadImage(result.image);
  setMode('idle');
  announce(`Assembled: ${result.image.length} bytes loaded.`);
  render();
}

// ---- running ----------------------------------------------------------

function speed() { return SPEEDS[Number($('speed').value)]; }

function showSpeed() {
  const s = speed();
  $('speed-label').textContent = s === Infinity ? 'full speed' : `${s.toLocaleString('en')} / s`;
  $('speed').dataset.rate = s === Infinity ? 'full' : String(s);
  $('speed').setAttribute('aria-valuetext', $('speed-label').textContent);
}

const channel = new MessageChannel();
channel.port1.onmessage = () => tick();
let timer = 0;

function schedule(at) {
  clearTimeout(timer);
  const wait = at - performance.now();
  if (wait > 1) timer = setTimeout(tick, wait);
  else channel.port2.postMessage(0);
}

function startRun(kind) {
  if (!loaded || M._zw_ended() !== 0 || run) return;
  run = { kind, clock: performance.now(), first: true, startSteps: M._zw_steps() };
  stopReason = '';
  setMode('running');
  announce('Running.');
  schedule(0);
  render();
}

function stopRun() {
  if (!run) return;
  run = null;
  clearTimeout(timer);
  M._zw_set_stop_at(-1, -1);
}

function settle() {
  const ended = M._zw_ended();
  if (ended === RUN_STOP) setMode('stop');
  else if (ended === RUN_UNIMPLEMENTED) setMode('unimplemented');
  else setMode(M._zw_steps() > 0 ? 'paused' : 'idle');
}

function finishRun(end) {
  const before = run ? run.startSteps : M._zw_steps();
  stopRun();
  settle();
  if (end === RUN_BREAKPOINT) {
    const pc = readView(0)[VIEW.pc];
    const line = lineOfAddress ? lineOfAddress[pc] : 0;
    stopReason = line > 0 ? `Breakpoint at line ${line}` : `Breakpoint at address ${pc}`;
  }
  render();
  const ran = M._zw_steps() - before;
  announce(`${stopReason || stateText()} after ${ran.toLocaleString('en')} step${ran === 1 ? '' : 's'}. ${nextText()}`);
}

// One time slice. The run keeps a clock: the time at which the machine is
// due to go on. Below full speed every step moves it on by 1/speed; a
// pause (WAIT, NOP) moves it on by its milliseconds. At full speed a call
// runs as many steps as take about CALL_MS, so a slow step (the trace on)
// never holds the page for long.
function tick() {
  const current = run;
  if (!current) return;
  const start = performance.now();
  const rate = speed();
  const noWait = $('no-wait').checked;
  const slice = $('trace-on').checked ? TRACED_SLICE_MS : SLICE_MS;
  for (;;) {
    const now = performance.now();
    if (current.clock < now - 250) current.clock = now - 250;  // no burst after the tab slept
    if (current.clock > now + 0.5) { schedule(current.clock); break; }
    if (now - start > slice) {
      // With the trace on a frame costs more: the next slice comes after a
      // timer, whose few milliseconds leave the page room to draw; without
      // it slices follow each other and frames come between them.
      if (slice === TRACED_SLICE_MS) { clearTimeout(timer); timer = setTimeout(tick, 0); } else schedule(0);
      break;
    }
    const budget = rate === Infinity ? batch
      : Math.max(1, Math.min(batch, Math.floor((now - current.clock) * rate / 1000) + 1));
    const before = M._zw_steps();
    const end = M._zw_run(budget, current.first ? 1 : 0);
    const ran = M._zw_steps() - before;
    const took = performance.now() - now;
    if (ran >= budget && budget === batch) {
      batch = Math.max(64, Math.min(MAX_BATCH, Math.round(batch * (took > 0.05 ? CALL_MS / took : 2))));
    }
    if (ran > 0) current.first = false;
    if (rate === Infinity) {
      if (current.clock < now) current.clock = now;
    } else {
      current.clock += ran * 1000 / rate;
    }
    if (end === RUN_PAUSE) {
      if (!noWait) current.clock += M._zw_last_pause();
      continue;
    }
    if (end === RUN_BUDGET) continue;
    finishRun(end);
    return;
  }
  if (rate !== Infinity || $('trace-on').checked || performance.now() - renderedAt >= FAST_VIEW_MS) requestRender();
}

function doRun() { startRun('run'); }

function doPause() {
  if (!run) return;
  finishRun(RUN_BUDGET);
}

function doStep() {
  if (!loaded || run) return;
  const before = readView(0);
  M._zw_run(1, 1);
  stopReason = '';
  settle();
  render();
  const ended = M._zw_ended();
  const after = ended === RUN_STOP ? ' The machine stopped at STOP.' : ended === RUN_UNIMPLEMENTED ? ' The machine stopped: the code is no instruction.' : ` ${nextText()}`;
  announce(`${changesText(before, readView(0))}.${after}`);
}

function doStepOver() {
  if (!loaded || run || M._zw_ended() !== 0) return;
  const v = readView(0);
  if (v[VIEW.memory + v[VIEW.pc]] !== CODE_CALL) { doStep(); return; }
  M._zw_set_stop_at((v[VIEW.pc] + 2) & 255, v[VIEW.sp]);
  startRun('step-over');
}

function doStepBack() {
  if (!loaded) return;
  stopRun();
  const before = readView(0);
  const undone = M._zw_step_back(1);
  stopReason = '';
  settle();
  render();
  announce(undone > 0 ? `Step back: ${changesText(before, readView(0))}. ${nextText()}` : 'No step to undo.');
}

function doReset() {
  if (!loaded) return;
  stopRun();
  M._zw_reset();
  stopReason = '';
  setMode('idle');
  render();
  announce('Reset.');
}

function setMode(m) {
  const el = $('machine-state');
  el.dataset.value = m;
  el.textContent = m;
}

function stateText() {
  const m = $('machine-state').dataset.value;
  return { stop: 'Stopped at STOP', unimplemented: 'Stopped at a code that is no instruction', paused: 'Paused', idle: 'Ready' }[m] || m;
}

// ---- what a step changed, in words ------------------------------------

function changesText(a, b) {
  const parts = [];
  for (let r = 0; r < 4; r++) if (a[VIEW.reg + r] !== b[VIEW.reg + r]) parts.push(`R${r} ${a[VIEW.reg + r]} → ${b[VIEW.reg + r]}`);
  if (a[VIEW.sp] !== b[VIEW.sp]) parts.push(`SP ${a[VIEW.sp]} → ${b[VIEW.sp]}`);
  for (const [f, bit] of [['S', 7], ['Z', 6], ['C', 0]]) {
    const x = (a[VIEW.rs] >> bit) & 1;
    const y = (b[VIEW.rs] >> bit) & 1;
    if (x !== y) parts.push(`${f} ${y}`);
  }
  for (let i = 0; i < 256; i++) if (a[VIEW.memory + i] !== b[VIEW.memory + i]) parts.push(`memory ${i} ${a[VIEW.memory + i]} → ${b[VIEW.memory + i]}`);
  for (let p = 0; p < 10; p++) if (a[VIEW.ports + p] !== b[VIEW.ports + p]) parts.push(`port ${p} ${a[VIEW.ports + p]} → ${b[VIEW.ports + p]}`);
  return parts.length > 0 ? parts.slice(0, 8).join(', ') : 'nothing changed';
}

function nextText() {
  if (!loaded) return '';
  const ended = M._zw_ended();
  if (ended !== 0) return '';
  const v = readView(0);
  const d = decodeAt(v.subarray(VIEW.memory), v[VIEW.pc]);
  return d.size > 0 ? `Next: ${d.text}.` : '';
}

let announceTimer = 0;
function announce(text) {
  const el = $('announce');
  clearTimeout(announceTimer);
  // Emptied first, so that the same words said twice are said again.
  el.textContent = '';
  announceTimer = setTimeout(() => { el.textContent = text; }, 30);
}

// ---- the machine view -------------------------------------------------

const memoryCells = [];
const memoryHeads = { rows: [], cols: [] };
const portParts = [];

function fmt(v) { return hex ? v.toString(16).toUpperCase().padStart(2, '0') : pad3(v); }

function buildMachine() {
  const mem = $('memory');
  // Rows of the grid for assistive technology; to the layout the cells are
  // the grid's own items (the rows are display: contents).
  const newRow = () => {
    const row = Object.assign(document.createElement('div'), { className: 'mem-row' });
    row.setAttribute('role', 'row');
    mem.appendChild(row);
    return row;
  };
  const headRow = newRow();
  const corner = Object.assign(document.createElement('div'), { className: 'head corner' });
  corner.setAttribute('role', 'columnheader');
  corner.appendChild(Object.assign(document.createElement('span'), { className: 'sr-only', textContent: 'address' }));
  headRow.appendChild(corner);
  for (let c = 0; c < 16; c++) {
    const head = Object.assign(document.createElement('div'), { className: 'head' });
    head.setAttribute('role', 'columnheader');
    headRow.appendChild(head);
    memoryHeads.cols.push(head);
  }
  for (let r = 0; r < 16; r++) {
    const row = newRow();
    const head = Object.assign(document.createElement('div'), { className: 'head' });
    head.setAttribute('role', 'rowheader');
    row.appendChild(head);
    memoryHeads.rows.push(head);
    for (let c = 0; c < 16; c++) {
      const a = r * 16 + c;
      const cell = Object.assign(document.createElement('div'), { className: 'cell', id: `mem-${a}`, textContent: '000' });
      cell.dataset.value = '0';
      cell.dataset.address = String(a);
      cell.setAttribute('role', 'gridcell');
      cell.title = `address ${a}`;
      row.appendChild(cell);
      memoryCells.push(cell);
    }
  }
  labelMemory();
  memoryCells[0].classList.add('active');
  mem.setAttribute('aria-activedescendant', memoryCells[0].id);
  const ports = $('ports');
  for (let p = 0; p < 10; p++) {
    const name = Object.assign(document.createElement('span'), { className: 'port-name', textContent: `P${p}` });
    const show = document.createElement('span');
    show.className = 'port-show';
    const leds = Object.assign(document.createElement('span'), { className: 'leds' });
    leds.setAttribute('aria-hidden', 'true');
    const ledList = [];
    for (let b = 7; b >= 0; b--) {
      const led = Object.assign(document.createElement('span'), { className: 'led', title: `bit ${b}` });
      leds.appendChild(led);
      ledList.push(led);
    }
    const digit = makeDigit();
    const big = Object.assign(document.createElement('span'), { className: 'port-number', textContent: '0' });
    big.setAttribute('aria-hidden', 'true');
    show.append(leds, digit.svg, big);
    const value = Object.assign(document.createElement('span'), { className: 'port-value', id: `port-${p}`, textContent: '000' });
    value.dataset.value = '0';
    value.setAttribute('aria-label', `port ${p}`);
    const device = document.createElement('select');
    device.id = `port-device-${p}`;
    device.className = 'port-device';
    device.setAttribute('aria-label', `port ${p} shown as`);
    for (const d of DEVICES) device.appendChild(new Option(DEVICE_NAMES[d], d));
    const input = document.createElement('span');
    input.className = 'input-row';
    const enable = Object.assign(document.createElement('input'), { type: 'checkbox', id: `input-enable-${p}` });
    const enableLabel = Object.assign(document.createElement('label'), { htmlFor: enable.id, textContent: 'IN reads' });
    enable.title = `IN from port ${p} reads the switches`;
    input.append(enable, enableLabel);
    const switches = [];
    for (let b = 7; b >= 0; b--) {
      const sw = Object.assign(document.createElement('input'), { type: 'checkbox', className: 'switch', id: `input-${p}-bit-${b}` });
      sw.setAttribute('aria-label', `port ${p} input bit ${b}`);
      input.appendChild(sw);
      switches.push(sw);
    }
    const number = Object.assign(document.createElement('input'), { type: 'number', id: `input-${p}`, min: '0', max: '255', value: '0' });
    number.setAttribute('aria-label', `port ${p} input value`);
    input.appendChild(number);
    const row = document.createElement('div');
    row.className = 'port';
    row.dataset.device = 'leds';
    row.append(name, show, value, device, input);
    ports.appendChild(row);
    portParts.push({ row, ledList, digit, big, value, enable, switches, number, device });
    device.addEventListener('change', () => setDevice(p, device.value));

    const apply = (v) => {
      v = Math.max(0, Math.min(255, Math.trunc(Number(v)) || 0));
      number.value = String(v);
      switches.forEach((sw, i) => { sw.checked = ((v >> (7 - i)) & 1) === 1; });
      if (M) M._zw_set_input(p, enable.checked ? 1 : 0, v);
    };
    enable.addEventListener('change', () => apply(number.value));
    number.addEventListener('change', () => apply(number.value));
    switches.forEach((sw) => sw.addEventListener('change', () => {
      apply(switches.reduce((v, s, i) => v | (s.checked ? 1 << (7 - i) : 0), 0));
    }));
  }
}

function setDevice(p, d) {
  devices[p] = DEVICES.includes(d) ? d : 'leds';
  portParts[p].device.value = devices[p];
  portParts[p].row.dataset.device = devices[p];
}

// Rows and columns of the memory grid in the base the values are shown in.
function labelMemory() {
  memoryHeads.cols.forEach((h, c) => { h.textContent = hex ? `+${c.toString(16).toUpperCase()}` : `+${c}`; });
  memoryHeads.rows.forEach((h, r) => { h.textContent = hex ? (r * 16).toString(16).toUpperCase().padStart(2, '0') : pad3(r * 16); });
}

function setBase(toHex) {
  hex = toHex;
  $('base').setAttribute('aria-pressed', String(hex));
  $('base').textContent = hex ? 'Decimal' : 'Hex';
  $('base').title = hex ? 'Show values in decimal (Alt+H)' : 'Show values in hexadecimal (Alt+H)';
  document.body.dataset.base = hex ? 'hex' : 'dec';
  labelMemory();
  for (const el of document.querySelectorAll('[data-value]')) el.dataset.shown = '';
  buildListing();
  render();
}

function setValue(el, value, text, changed) {
  const v = String(value);
  if (el.dataset.value !== v || el.dataset.shown !== text) { el.dataset.value = v; el.dataset.shown = text; el.textContent = text; }
  el.classList.toggle('changed', changed);
}

// Text set only when it differs: setting the same text still replaces the
// element's text node, and the browser lays the page out again.
function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

function requestRender() {
  if (renderQueued) return;
  renderQueued = true;
  requestAnimationFrame(() => { renderQueued = false; render(); });
}

function render() {
  if (!M) return;
  renderedAt = performance.now();
  const now = readView(0);
  const steps = M._zw_steps();
  const before = steps > 0 ? readView(1) : now;
  const diff = (i) => steps > 0 && now[i] !== before[i];
  for (let r = 0; r < 4; r++) setValue($(`reg-R${r}`), now[VIEW.reg + r], fmt(now[VIEW.reg + r]), diff(VIEW.reg + r));
  setValue($('reg-PC'), now[VIEW.pc], fmt(now[VIEW.pc]), diff(VIEW.pc));
  setValue($('reg-SP'), now[VIEW.sp], fmt(now[VIEW.sp]), diff(VIEW.sp));
  const flag = (v, bit) => ((v >> bit) & 1);
  [['S', 7], ['Z', 6], ['C', 0]].forEach(([f, bit]) => {
    const v = flag(now[VIEW.rs], bit);
    setValue($(`flag-${f}`), v, String(v), steps > 0 && v !== flag(before[VIEW.rs], bit));
  });
  setValue($('reg-RSI'), now[VIEW.rsi], String(now[VIEW.rsi]), diff(VIEW.rsi));
  for (let a = 0; a < 256; a++) {
    const cell = memoryCells[a];
    if (cell === editingCell) continue;
    setValue(cell, now[VIEW.memory + a], fmt(now[VIEW.memory + a]), diff(VIEW.memory + a));
    cell.classList.toggle('pc', loaded && a === now[VIEW.pc]);
    cell.classList.toggle('sp', loaded && a === now[VIEW.sp]);
  }
  for (let p = 0; p < 10; p++) {
    const v = now[VIEW.ports + p];
    const part = portParts[p];
    setValue(part.value, v, fmt(v), diff(VIEW.ports + p));
    part.ledList.forEach((led, i) => led.classList.toggle('on', ((v >> (7 - i)) & 1) === 1));
    showDigit(part.digit, v);
    setText(part.big, String(v));
  }
  setValue($('steps'), steps, steps.toLocaleString('en'), false);
  setText($('current-instruction'), describeCurrent(now));
  markListing(now[VIEW.pc]);
  requestTraceRender();
  // The line map holds for the text that was assembled, not for later edits
  // (after an Assemble that failed no program is in the machine to map).
  const edited = loaded && lineOfAddress !== null && editor.editedSinceAssemble();
  if ($('source-edited').hidden !== !edited) $('source-edited').hidden = !edited;
  const line = loaded && lineOfAddress && !edited ? lineOfAddress[now[VIEW.pc]] : 0;
  editor.setCurrentLine(line, line > 0 && !run && line !== shownLine);
  shownLine = run ? 0 : line;
  if (document.body.dataset.editable !== String(loaded && !run)) document.body.dataset.editable = String(loaded && !run);
  updateButtons();
}
let shownLine = 0;

function describeCurrent(v) {
  if (!loaded) return $('machine-state').dataset.value === 'error' ? NO_PROGRAM : 'No program is loaded.';
  const pc = v[VIEW.pc];
  const ended = M._zw_ended();
  if (ended === RUN_STOP) return `Stopped at ${fmt(pc)} (STOP).`;
  if (ended === RUN_UNIMPLEMENTED) return `Code ${v[VIEW.op]} is no instruction.`;
  const d = decodeAt(v.subarray(VIEW.memory), pc);
  const next = d.size > 0 ? `Next: ${fmt(pc)}  ${d.text}` : `Next: ${fmt(pc)}  code ${fmt(v[VIEW.memory + pc])} (no instruction)`;
  return stopReason ? `${stopReason}. ${next}` : next;
}

// The program as the machine's memory holds it, one instruction a row from
// address 0 on (the walk of the disassembler), with the one at PC marked.
let listingRows = new Map();
function buildListing() {
  const list = $('code-listing');
  list.textContent = '';
  listingRows = new Map();
  if (!loaded || !M) return;
  const v = readView(0);
  const memory = v.subarray(VIEW.memory);
  for (let a = 0; a < 256;) {
    const d = decodeAt(memory, a);
    const li = document.createElement('li');
    li.dataset.address = String(a);
    const bytes = d.size === 2 ? `${fmt(memory[a])} ${fmt(memory[(a + 1) & 255])}` : fmt(memory[a]);
    li.textContent = `${fmt(a)}  ${bytes.padEnd(hex ? 5 : 7)}  ${d.size > 0 ? d.text : '(no instruction)'}`;
    list.appendChild(li);
    listingRows.set(a, li);
    if (d.size === 0 || d.text === 'STOP') break;
    a += d.size;
  }
  markedRow = null;
}
let markedRow = null;
function markListing(pc) {
  const row = loaded ? listingRows.get(pc) || null : null;
  if (row === markedRow) return;
  if (markedRow) { markedRow.classList.remove('pc'); markedRow.removeAttribute('aria-current'); }
  markedRow = row;
  if (row) {
    row.classList.add('pc');
    row.setAttribute('aria-current', 'step');
    const list = $('code-listing');
    if (!run && (row.offsetTop < list.scrollTop || row.offsetTop + row.offsetHeight > list.scrollTop + list.clientHeight)) {
      list.scrollTop = Math.max(0, row.offsetTop - list.clientHeight / 3);
    }
  }
}

// ---- memory cells edited while the machine is paused ------------------

let activeCell = 0;
function setActiveCell(a) {
  memoryCells[activeCell].classList.remove('active');
  activeCell = a;
  memoryCells[a].classList.add('active');
  $('memory').setAttribute('aria-activedescendant', memoryCells[a].id);
}

let editingCell = null;
function editCell(cell) {
  if (!loaded || run || !M._zw_set_memory || editingCell) return;
  editingCell = cell;
  const a = Number(cell.dataset.address);
  const input = Object.assign(document.createElement('input'), { type: 'text', value: cell.textContent, className: 'cell-edit' });
  input.setAttribute('aria-label', `memory ${a}, ${hex ? 'hexadecimal' : 'decimal'}`);
  cell.textContent = '';
  cell.appendChild(input);
  input.focus();
  input.select();
  let done = false;
  const finish = (keep) => {
    if (done) return;
    done = true;
    const text = input.value.trim();
    const v = hex ? parseInt(text, 16) : Number(text);
    editingCell = null;
    cell.dataset.shown = '';
    input.remove();
    if (keep && /^[0-9a-fA-F]+$/.test(text) && Number.isInteger(v) && v >= 0 && v <= 255) {
      M._zw_set_memory(a, v);
      announce(`Memory ${a} set to ${v}.`);
      buildListing();
    } else if (keep) {
      announce(`Not a byte: ${text}. Memory ${a} unchanged.`);
    }
    render();
    $('memory').focus();
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); finish(true); }
    if (e.key === 'Escape') { e.preventDefault(); finish(false); }
  });
  input.addEventListener('blur', () => finish(true));
}

// ---- the trace pane ---------------------------------------------------

let traceQueued = false;
function requestTraceRender() {
  if (traceQueued) return;
  traceQueued = true;
  requestAnimationFrame(() => { traceQueued = false; if (M) renderTrace(); });
}

function renderTrace() {
  const { total, shown } = trace.update(!loaded ? 0 : run ? TRACE_SHOWN_RUNNING : TRACE_SHOWN, run !== null);
  setText($('trace-info'), !loaded ? 'No program is loaded.' : shown < total
    ? `Trace: ${total.toLocaleString('en')} bytes; showing the last ${shown.toLocaleString('en')}.`
    : `Trace: ${total.toLocaleString('en')} bytes.`);
}

function updateButtons() {
  const ended = M ? M._zw_ended() !== 0 : true;
  const running = run !== null;
  $('run').disabled = !loaded || ended || running;
  $('pause').disabled = !running;
  $('step').disabled = !loaded || ended || running;
  $('step-over').disabled = !loaded || ended || running;
  $('step-back').disabled = !loaded || M._zw_history_depth() === 0;
  $('reset').disabled = !loaded;
  $('save-bin').disabled = !imageBytes;
  $('save-trace').disabled = !loaded;
}

// ---- files and links --------------------------------------------------

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function loadFile(file) {
  const reader = new FileReader();
  reader.onload = () => {
    const bytes = new Uint8Array(reader.result);
    const name = file.name.replace(/\.[^.]*$/, '') || 'program';
    $('load-error').textContent = '';
    if (/\.(toml|json)$/i.test(file.name)) {
      openExercise(utf8.decode(bytes), `file ${file.name}`);
    } else if (/\.bin$/i.test(file.name)) {
      stopRun();
      programName = name;
      lineOfAddress = null;
      loadImage(bytes);
      setMode('idle');
      render();
    } else {
      setSource(utf8.decode(bytes), name);
      doAssemble();
    }
  };
  reader.onerror = () => { $('load-error').textContent = `Could not read ${file.name}.`; };
  reader.readAsArrayBuffer(file);
}

function toBase64Url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}


function shareLink() {
  const dev = devicesToLink(devices);
  const url = location.href.replace(/#.*$/, '') + '#src=' + toBase64Url(utf8Encoder.encode(editor.getText())) + (dev ? `&ports=${dev}` : '');
  const field = $('share-link');
  field.value = url;
  history.replaceState(null, '', url);
  field.focus();
  field.select();
  if (navigator.clipboard) navigator.clipboard.writeText(url).catch(() => {});
}

// A link: key=value pairs after the #, read by the module (zw_link_decode):
// src= the source's UTF-8 bytes in base64url (padding optional), exercise=
// an exercise the same way, ports= a letter per port for what it is shown
// as (l LEDs, s a seven-segment digit, n a number). Returns true when it
// held a program.
function openFromHash() {
  if (!/^#(?:src|exercise|ports)=/.test(location.hash)) return false;
  const link = moduleJson(M._zw_link_decode, location.hash);
  if (!link.ok) {
    $('load-error').textContent = `The link does not hold a program (${link.error}).`;
    return false;
  }
  $('load-error').textContent = '';
  devicesFromLink((link.params && link.params.ports) || '').forEach((d, p) => setDevice(p, d));
  if (link.exercise !== null && link.exercise !== undefined) openExercise(link.exercise, 'link');
  if (link.source === null || link.source === undefined) return false;
  setSource(link.source, 'shared');
  return true;
}

// A text put in the module's input buffer for `fn`, and the JSON it answers.
function moduleJson(fn, text) {
  const bytes = utf8Encoder.encode(text);
  if (bytes.length > M._zw_input_capacity()) return { ok: false, error: `${bytes.length.toLocaleString('en')} bytes is more than the page reads` };
  heap().set(bytes, M._zw_input_buffer());
  const length = fn(bytes.length);
  return JSON.parse(utf8.decode(heap().subarray(M._zw_json(), M._zw_json() + length)));
}

// ---- exercises ----------------------------------------------------------

let exerciseOpen = false;

// An exercise (a bundle's JSON or a cases file's TOML): its statement shown
// and its visible cases kept in the module for Check.
function openExercise(text, from) {
  const opened = moduleJson(M._zw_exercise_open, text);
  if (!opened.ok) {
    $('load-error').textContent = `The exercise from the ${from} does not open: ${opened.error}`;
    return false;
  }
  exerciseOpen = true;
  $('exercise-name').textContent = opened.name || 'Exercise';
  const statement = $('exercise-statement');
  statement.textContent = '';
  statement.appendChild(renderMarkdown(opened.statement || ''));
  const cases = opened.cases || [];
  const note = document.createElement('p');
  note.className = 'hint';
  note.textContent = `${cases.length} case${cases.length === 1 ? '' : 's'} to check: ${cases.map((c) => c.name).join(', ')}.`;
  statement.appendChild(note);
  $('check-results').textContent = '';
  $('check-score').textContent = '';
  $('check').disabled = false;
  showTab('tab-exercise');
  return true;
}

function doCheck() {
  if (!M || !exerciseOpen) return;
  stopRun();
  const bytes = utf8Encoder.encode(editor.getText());
  if (bytes.length > M._zw_source_capacity()) {
    $('check-score').textContent = 'The source is too long to check.';
    return;
  }
  heap().set(bytes, M._zw_source_buffer());
  const length = M._zw_exercise_check(bytes.length);
  const result = JSON.parse(utf8.decode(heap().subarray(M._zw_json(), M._zw_json() + length)));
  showCheck(result);
  if (inPhoneLayout()) showView('output');
  showTab('tab-exercise');
}

function showCheck(result) {
  const list = $('check-results');
  list.textContent = '';
  if (!result.ok) {
    $('check-score').textContent = result.error;
    announce(`Check: ${result.error}`);
    return;
  }
  const passed = result.cases.filter((c) => c.passed).length;
  $('check-score').textContent = result.assembled
    ? `${result.score} of ${result.max_score} points; ${passed} of ${result.cases.length} cases pass.`
    : 'The program does not assemble: 0 points.';
  if (!result.assembled) {
    const li = document.createElement('li');
    const pre = document.createElement('pre');
    pre.textContent = (result.diagnostics || []).join('\n');
    li.appendChild(pre);
    list.appendChild(li);
  }
  for (const c of result.cases) {
    const li = document.createElement('li');
    li.className = c.passed ? 'pass' : 'fail';
    li.dataset.verdict = c.passed ? 'pass' : 'fail';
    const head = document.createElement('h4');
    head.textContent = `${c.passed ? '✔ passed' : '✘ failed'}: case ${c.number} ${c.name} (${c.points} of ${c.max_points} point${c.max_points === 1 ? '' : 's'})`;
    li.appendChild(head);
    if (c.description) li.appendChild(renderMarkdown(c.description));
    if (c.failures && c.failures.length > 0) {
      const table = document.createElement('table');
      const headRow = table.createTHead().insertRow();
      for (const t of ['what', 'expected', 'actual']) headRow.appendChild(Object.assign(document.createElement('th'), { scope: 'col', textContent: t }));
      const body = table.createTBody();
      for (const f of c.failures) {
        const row = body.insertRow();
        for (const t of [f.what, f.expected, f.actual]) row.insertCell().textContent = t;
      }
      li.appendChild(table);
    }
    if (c.feedback) {
      const fb = document.createElement('div');
      fb.className = 'feedback';
      fb.appendChild(renderMarkdown(c.feedback));
      li.appendChild(fb);
    }
    if (c.text) {
      const pre = document.createElement('pre');
      pre.className = 'grader-text';
      pre.textContent = c.text;
      li.appendChild(pre);
    }
    list.appendChild(li);
  }
  announce(`Check: ${$('check-score').textContent}`);
}

// ---- the instruction reference ----------------------------------------

function buildReference() {
  const body = $('reference').tBodies[0];
  body.textContent = '';
  for (const row of facts.rows) {
    const tr = document.createElement('tr');
    tr.dataset.search = `${row.code} ${row.template} ${row.doc}`.toLowerCase();
    for (const text of [String(row.code), row.template, row.doc]) tr.appendChild(Object.assign(document.createElement('td'), { textContent: text }));
    body.appendChild(tr);
  }
}

function filterReference() {
  const words = $('reference-search').value.toLowerCase().split(/\s+/).filter(Boolean);
  for (const tr of $('reference').tBodies[0].rows) tr.hidden = !words.every((w) => tr.dataset.search.includes(w));
}

// ---- theme, text size, layout -----------------------------------------

function applyTheme(theme) {
  document.documentElement.dataset.theme = theme;
  const dark = theme === 'dark';
  $('theme').setAttribute('aria-pressed', String(dark));
  $('theme').textContent = dark ? 'Light' : 'Dark';
  $('theme').title = dark ? 'Light theme (Alt+D)' : 'Dark theme (Alt+D)';
}

function toggleTheme() {
  const theme = document.documentElement.dataset.theme === 'dark' ? 'light' : 'dark';
  prefs.saveTheme(theme);
  applyTheme(theme);
}

function applyFontSize(n) {
  document.documentElement.style.setProperty('--code-size', `${n}px`);
  $('font-size').textContent = `${n} px`;
  $('font-smaller').disabled = n <= prefs.FONT_SIZES[0];
  $('font-larger').disabled = n >= prefs.FONT_SIZES[prefs.FONT_SIZES.length - 1];
  if (editor) editor.view.requestMeasure();
}

function changeFontSize(delta) {
  const i = prefs.FONT_SIZES.indexOf(prefs.loadFontSize());
  const n = prefs.FONT_SIZES[Math.max(0, Math.min(prefs.FONT_SIZES.length - 1, i + delta))];
  prefs.saveFontSize(n);
  applyFontSize(n);
}

// Below 768 px one panel at a time, chosen with the tabs.
function showView(which) {
  $('layout').dataset.view = which;
  for (const v of ['source', 'machine', 'output']) $(`view-${v}`).setAttribute('aria-selected', String(v === which));
  if (which === 'source') editor.view.requestMeasure();
  if (which === 'output') trace.draw();
}

// ---- keys and wiring --------------------------------------------------

const TABS = [['tab-trace', 'trace-pane'], ['tab-disassembly', 'disassembly-pane'], ['tab-assembler', 'assembler-pane'], ['tab-reference', 'reference-pane'],
  ['tab-exercise', 'exercise-pane']];
function showTab(which) {
  for (const [tab, pane] of TABS) {
    const on = tab === which;
    $(tab).setAttribute('aria-selected', String(on));
    $(tab).tabIndex = on ? 0 : -1;
    $(pane).hidden = !on;
  }
  if (which === 'tab-trace') trace.draw();
}

function changeSpeed(delta) {
  const s = $('speed');
  s.value = String(Math.max(0, Math.min(SPEEDS.length - 1, Number(s.value) + delta)));
  showSpeed();
}

function toggleCheckbox(id) {
  const box = $(id);
  box.checked = !box.checked;
  box.dispatchEvent(new Event('change'));
}

// On a phone the files and view settings are behind More.
function showMore(open) {
  $('toolbar').classList.toggle('more', open);
  $('toolbar-more').setAttribute('aria-expanded', String(open));
  $('toolbar-more').textContent = open ? 'Less' : 'More';
}

function inPhoneLayout() { return window.matchMedia('(max-width: 767.98px)').matches; }

const shortcuts = {
  KeyA: doAssemble, KeyR: doRun, KeyP: doPause, KeyS: doStep, KeyO: doStepOver, KeyB: doStepBack, KeyX: doReset,
  KeyG: () => toggleBreakpoint(editor.cursorLine()),
  Comma: () => changeSpeed(-1), Period: () => changeSpeed(1),
  KeyT: () => toggleCheckbox('trace-on'), KeyN: () => toggleCheckbox('no-wait'),
  KeyM: () => { showMore(true); $('examples').focus(); }, KeyL: () => $('load-file').click(),
  KeyW: () => $('save-asm').click(), KeyY: () => $('save-bin').click(), KeyK: shareLink,
  KeyD: toggleTheme, KeyH: () => setBase(!hex),
  Minus: () => changeFontSize(-1), Equal: () => changeFontSize(1),
  Digit1: () => { if (inPhoneLayout()) showView('source'); editor.focus(); },
  Digit2: () => { if (inPhoneLayout()) showView('machine'); $('machine').focus(); },
  Digit3: () => { if (inPhoneLayout()) showView('output'); showTab('tab-trace'); $('trace').focus(); },
  Digit4: () => { if (inPhoneLayout()) showView('output'); showTab('tab-disassembly'); $('disassembly').focus(); },
  Digit5: () => { if (inPhoneLayout()) showView('output'); showTab('tab-reference'); $('reference-search').focus(); },
  Digit6: () => { if (inPhoneLayout()) showView('output'); showTab('tab-exercise'); $('tab-exercise').focus(); },
  KeyC: doCheck,
};

// Arrow keys move between the tabs of a tab list.
function arrowTabs(list, ids, activate) {
  list.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
    const i = ids.indexOf(document.activeElement && document.activeElement.id);
    if (i < 0) return;
    const next = ids[(i + (e.key === 'ArrowRight' ? 1 : ids.length - 1)) % ids.length];
    activate(next);
    $(next).focus();
    e.preventDefault();
  });
}

function wire() {
  $('assemble').addEventListener('click', doAssemble);
  $('run').addEventListener('click', doRun);
  $('pause').addEventListener('click', doPause);
  $('step').addEventListener('click', doStep);
  $('step-over').addEventListener('click', doStepOver);
  $('step-back').addEventListener('click', doStepBack);
  $('reset').addEventListener('click', doReset);
  $('speed').addEventListener('input', showSpeed);
  $('trace-on').addEventListener('change', () => { if (M) M._zw_set_trace($('trace-on').checked ? 1 : 0); });
  $('load').addEventListener('click', () => $('load-file').click());
  $('load-file').addEventListener('change', (e) => {
    if (e.target.files.length > 0) loadFile(e.target.files[0]);
    e.target.value = '';
  });
  $('save-asm').addEventListener('click', () => {
    const text = editor.getText();
    download(`${programName}.asm`, utf8Encoder.encode(text), 'text/plain');
    savedText = text;
  });
  $('save-bin').addEventListener('click', () => { if (imageBytes) download(`${programName}.bin`, imageBytes, 'application/octet-stream'); });
  $('save-trace').addEventListener('click', () => {
    if (M) download(`${programName}.trace.txt`, heap().slice(M._zw_trace_data(), M._zw_trace_data() + M._zw_trace_length()), 'text/plain');
  });
  $('share').addEventListener('click', shareLink);
  $('check').addEventListener('click', doCheck);
  $('theme').addEventListener('click', toggleTheme);
  $('toolbar-more').addEventListener('click', () => showMore(!$('toolbar').classList.contains('more')));
  $('font-smaller').addEventListener('click', () => changeFontSize(-1));
  $('font-larger').addEventListener('click', () => changeFontSize(1));
  $('base').addEventListener('click', () => setBase(!hex));
  $('diagnostics-size').addEventListener('click', () => {
    const big = $('diagnostics').classList.toggle('enlarged');
    $('diagnostics-size').setAttribute('aria-expanded', String(big));
    $('diagnostics-size').textContent = big ? 'Shrink' : 'Enlarge';
  });
  const menu = $('examples');
  for (const ex of window.ZORVI_EXAMPLES || []) menu.appendChild(new Option(ex.name, ex.name));
  menu.addEventListener('change', () => {
    const ex = (window.ZORVI_EXAMPLES || []).find((e) => e.name === menu.value);
    if (!ex) return;
    setSource(ex.source, ex.name);
    doAssemble();
  });
  for (const [tab] of TABS) $(tab).addEventListener('click', () => showTab(tab));
  arrowTabs(document.querySelector('#output-panel [role="tablist"]'), TABS.map(([t]) => t), showTab);
  for (const v of ['source', 'machine', 'output']) $(`view-${v}`).addEventListener('click', () => showView(v));
  arrowTabs(document.querySelector('#view-tabs [role="tablist"]'), ['view-source', 'view-machine', 'view-output'],
    (id) => showView(id.slice(5)));
  $('reference-search').addEventListener('input', filterReference);
  $('memory').addEventListener('dblclick', (e) => {
    const cell = e.target.closest('.cell');
    if (cell) editCell(cell);
  });
  // The grid is one tab stop; the arrow keys move its active cell, Enter edits it.
  $('memory').addEventListener('keydown', (e) => {
    if (e.target !== $('memory')) return;
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16, Home: -activeCell % 16, End: 15 - (activeCell % 16) };
    if (e.key in moves) {
      e.preventDefault();
      setActiveCell(Math.max(0, Math.min(255, activeCell + moves[e.key])));
    } else if (e.key === 'Enter' || e.key === 'F2') {
      e.preventDefault();
      editCell(memoryCells[activeCell]);
    }
  });
  $('memory').addEventListener('click', (e) => {
    const cell = e.target.closest('.cell');
    if (cell) setActiveCell(Number(cell.dataset.address));
  });
  $('toggle-breakpoint').addEventListener('click', () => toggleBreakpoint(editor.cursorLine()));

  $('diagnostics').addEventListener('click', (e) => {
    const li = e.target.closest('li[data-line]');
    if (li && Number(li.dataset.line) > 0) editor.moveCursorToLine(Number(li.dataset.line));
  });
  $('diagnostics').addEventListener('keydown', (e) => {
    const li = e.target.closest('li[data-line]');
    if (li && e.key === 'Enter' && Number(li.dataset.line) > 0) editor.moveCursorToLine(Number(li.dataset.line));
  });
  document.addEventListener('keydown', (e) => {
    if (!e.altKey || e.ctrlKey || e.metaKey) return;
    const action = shortcuts[e.code];
    if (!action) return;
    e.preventDefault();
    action();
  });
  window.addEventListener('hashchange', () => { if (openFromHash()) doAssemble(); });
  // Closing the page keeps the source; with edits not saved to a file it asks first.
  window.addEventListener('beforeunload', (e) => {
    storeSource();
    if (editor.getText() !== savedText) {
      e.preventDefault();
      e.returnValue = '';
    }
  });
  window.addEventListener('pagehide', storeSource);
}

function start() {
  applyTheme(prefs.loadTheme() || prefs.systemTheme());
  if (window.matchMedia) {
    window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
      if (!prefs.loadTheme()) applyTheme(prefs.systemTheme());
    });
  }
  applyFontSize(prefs.loadFontSize());
  buildMachine();
  for (const id of ['assemble', 'run', 'pause', 'step', 'step-over', 'step-back', 'reset', 'save-bin']) $(id).disabled = true;
  showSpeed();

  window.ZorviCore().then((module) => {
    M = module;
    facts = instructionFacts(M);
    if (M._zw_lsp) lang = createLanguageClient(M);
    editor = createEditor({
      parent: $('editor-box'),
      doc: '',
      mnemonics: [...facts.mnemonics, ...facts.directives],
      hoverAt,
      complete,
      label: 'Assembly source',
      onChange: onEditorChange,
      onToggleBreakpoint: toggleBreakpoint,
    });
    nameGutter();
    trace = new TracePane($('trace'), () => ({ bytes: heap(), data: M._zw_trace_data(), length: M._zw_trace_length(), base: M._zw_trace_base() }),
      (bytes) => latin1.decode(bytes));
    buildReference();
    wire();
    $('assemble').disabled = false;
    for (let p = 0; p < 10; p++) {
      const part = portParts[p];
      M._zw_set_input(p, part.enable.checked ? 1 : 0, Number(part.number.value) || 0);
    }
    M._zw_set_trace($('trace-on').checked ? 1 : 0);
    // A link's program first, then the source kept from the last visit,
    // then the first example.
    if (!openFromHash()) {
      const kept = prefs.loadSource();
      if (kept && kept.text !== '') {
        setSource(kept.text, kept.name);
      } else {
        const first = (window.ZORVI_EXAMPLES || []).find((e) => e.name === 'countdown');
        if (first) setSource(first.source, first.name);
      }
    }
    // An exercise written into the page (zorviCorrector package web).
    const embedded = document.getElementById('zorvi-exercise');
    if (embedded) openExercise(embedded.textContent, 'page');
    doAssemble();
    if (!embedded && (location.protocol === 'http:' || location.protocol === 'https:')) {
      if (navigator.serviceWorker) navigator.serviceWorker.register('sw.js').catch(() => {});
    }
    // For scripts that drive the page: the editor's text and what the trace pane holds.
    window.zorviPage = {
      source: () => editor.getText(),
      setSource: (text) => editor.view.dispatch({ changes: { from: 0, to: editor.view.state.doc.length, insert: text } }),
      setCursor: (line, column = 1) => {
        const l = editor.view.state.doc.line(line);
        editor.view.dispatch({ selection: { anchor: Math.min(l.to, l.from + column - 1) } });
        editor.focus();
      },
      traceText: () => trace.text(),
      lintList: () => editor.lintList(),
      core: M,
      editorView: editor.view,
    };
    document.body.dataset.ready = 'true';
  });
}

start();
