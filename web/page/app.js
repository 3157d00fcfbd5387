// The ZORVI machine page: an editor, the assembler, and the machine with its
// trace, all on the C++ cores compiled to WebAssembly (zorvi_core.js). The
// machine runs in time slices of a few milliseconds, so the page answers
// between them whatever the program does; WAIT and NOP pause in real time
// by waiting between slices, never by blocking.
'use strict';

(function () {
  // What zw_run answers (web/src/machine.cpp).
  const RUN_BUDGET = 0, RUN_STOP = 1, RUN_UNIMPLEMENTED = 2, RUN_BREAKPOINT = 3, RUN_PAUSE = 4,
    RUN_REACHED = 5, RUN_ENDED = 6;
  // Offsets in the machine view (struct View in machine.cpp).
  const VIEW = { memory: 0, reg: 256, pc: 260, sp: 261, rs: 262, rsi: 263, ports: 264, op: 274, size: 276 };
  const CODE_CALL = 192;
  const SPEEDS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 10000, 100000, 1000000, Infinity];
  const SLICE_MS = 12;           // longest stretch the machine runs before the page gets its turn
  const FULL_SPEED_BATCH = 250000;
  const TRACE_SHOWN_RUNNING = 64 * 1024;    // bytes of the trace's end shown while the machine runs
  const TRACE_SHOWN = 2 * 1024 * 1024;      // and when it does not
  const CHECK_DELAY_MS = 250;    // assemble for diagnostics this long after the last key

  const $ = (id) => document.getElementById(id);
  const pad3 = (v) => String(v).padStart(3, '0');
  const latin1 = new TextDecoder('latin1');
  const utf8 = new TextDecoder('utf-8');
  const utf8Encoder = new TextEncoder();

  let M = null;                  // the core module
  let mode = 'idle';             // machine-state: idle, running, paused, stop, unimplemented, error
  let loaded = false;            // an image is in the machine
  let imageBytes = null;         // the image as assembled or loaded (for Save .bin)
  let lineOfAddress = null;      // Int32Array(256): source line of the instruction at each address, or 0
  let assembledText = null;      // the editor's text that lineOfAddress belongs to
  let breakpointLines = new Set();
  let errorLines = new Map();    // source line -> { severity, message } of its first diagnostic (errors first)
  let currentLine = 0;
  let programName = 'program';
  let run = null;                // the run in progress: { kind, clock, first }
  let renderQueued = false;
  let checkTimer = 0;
  let shownTrace = { base: -1, length: -1, limit: 0 };

  // ---- the core ---------------------------------------------------------

  function heap() { return M.HEAPU8; }

  function readText(ptr, len) { return latin1.decode(heap().subarray(ptr, ptr + len)); }

  function coreText() { return readText(M._zw_text(), M._zw_text_length()); }

  function readView(which) {
    const p = M._zw_view(which);
    return heap().slice(p, p + VIEW.size);
  }

  function loadImage(bytes) {
    const room = heap().subarray(M._zw_image_buffer(), M._zw_image_buffer() + 256);
    room.fill(0);
    room.set(bytes.subarray(0, 256));
    M._zw_load(Math.min(bytes.length, 256));
    imageBytes = bytes;
    loaded = true;
    syncBreakpoints();
    M._zw_disassemble();
    $('disassembly').textContent = coreText();
  }

  // ---- the editor -------------------------------------------------------

  const editor = $('editor');
  const highlight = $('highlight');
  const gutter = $('gutter');

  function escapeHtml(s) {
    return s.replace(/[&<>]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : '&gt;'));
  }

  // Colours for one source line, in the source language's terms: a comment
  // from "/" on; definitions ($NAME value, #NAME) in the first column; on an
  // indented line the mnemonic, registers, numbers, $variables and #labels.
  function highlightLine(line) {
    const slash = line.indexOf('/');
    const body = slash >= 0 ? line.slice(0, slash) : line;
    const comment = slash >= 0 ? line.slice(slash) : '';
    let html;
    if (/^[$#]/.test(body)) {
      const m = /^(\S*)(.*)$/.exec(body);
      html = `<span class="${body[0] === '#' ? 'tok-label' : 'tok-variable'}">${escapeHtml(m[1])}</span>` +
        escapeHtml(m[2]).replace(/(-?\d+)/, '<span class="tok-number">$1</span>');
    } else if (/^[ \t]/.test(body)) {
      const token = /\$[^\s,()]+|#\S+|\d+|[A-Za-z][A-Za-z0-9]*/g;
      let last = 0;
      let first = true;
      let m;
      html = '';
      while ((m = token.exec(body)) !== null) {
        const tok = m[0];
        let cls = '';
        if (tok[0] === '$') cls = 'tok-variable';
        else if (tok[0] === '#') cls = 'tok-label';
        else if (/^\d/.test(tok)) cls = 'tok-number';
        else if (first) cls = 'tok-mnemonic';
        else if (/^(R[0-3]|PC|SP|RI|RE)$/i.test(tok)) cls = 'tok-register';
        if (/^[A-Za-z]/.test(tok)) first = false;
        html += escapeHtml(body.slice(last, m.index)) + (cls ? `<span class="${cls}">${escapeHtml(tok)}</span>` : escapeHtml(tok));
        last = token.lastIndex;
      }
      html += escapeHtml(body.slice(last));
    } else {
      html = escapeHtml(body);
    }
    if (comment) html += `<span class="tok-comment">${escapeHtml(comment)}</span>`;
    return html;
  }

  function renderEditor() {
    const lines = editor.value.split('\n');
    let code = '';
    let numbers = '';
    for (let i = 0; i < lines.length; i++) {
      const n = i + 1;
      const mark = errorLines.get(n);
      const cls = (n === currentLine ? ' current' : '') + (mark ? ` ${mark.severity}` : '');
      code += `<div class="line${cls}">${highlightLine(lines[i]) || ' '}</div>`;
      const bp = breakpointLines.has(n) ? ' breakpoint' : '';
      const title = mark ? ` title="${escapeHtml(`${mark.severity}: ${mark.message}`).replace(/"/g, '&quot;')}"` : '';
      numbers += `<div class="ln${bp}${cls}" data-line="${n}" id="line-${n}"${title}>${n}</div>`;
    }
    highlight.innerHTML = code;
    gutter.innerHTML = numbers;
    syncScroll();
  }

  function syncScroll() {
    highlight.style.transform = `translate(${-editor.scrollLeft}px, ${-editor.scrollTop}px)`;
    gutter.scrollTop = editor.scrollTop;
  }

  function setSource(text, name) {
    editor.value = text;
    if (name) programName = name;
    breakpointLines = new Set();
    errorLines = new Map();
    currentLine = 0;
    renderEditor();
    scheduleCheck();
  }

  function lineCount() { return editor.value.split('\n').length; }

  function scrollToLine(n) {
    const row = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--row')) || 18;
    const top = (n - 1) * row;
    if (top < editor.scrollTop || top + row > editor.scrollTop + editor.clientHeight) {
      editor.scrollTop = Math.max(0, top - editor.clientHeight / 3);
      syncScroll();
    }
  }

  function cursorLine() { return editor.value.slice(0, editor.selectionStart).split('\n').length; }

  function moveCursorToLine(n) {
    const lines = editor.value.split('\n');
    let at = 0;
    for (let i = 0; i < n - 1 && i < lines.length; i++) at += lines[i].length + 1;
    editor.focus();
    editor.setSelectionRange(at, at);
    scrollToLine(n);
  }

  // ---- breakpoints ------------------------------------------------------

  // A breakpoint belongs to a source line; it holds the machine before the
  // instruction assembled from that line. A click on a line without an
  // instruction sets it on the next line that has one.
  function toggleBreakpoint(line) {
    if (breakpointLines.has(line)) {
      breakpointLines.delete(line);
    } else {
      let target = line;
      if (lineOfAddress) {
        const lines = new Set(Array.from(lineOfAddress).filter((l) => l > 0));
        while (target <= lineCount() && !lines.has(target)) target++;
        if (target > lineCount()) target = line;
      }
      breakpointLines.add(target);
    }
    syncBreakpoints();
    renderEditor();
  }

  function syncBreakpoints() {
    if (!M) return;
    const bp = heap().subarray(M._zw_breakpoints(), M._zw_breakpoints() + 256);
    bp.fill(0);
    if (!lineOfAddress) return;
    for (let a = 0; a < 256; a++) if (breakpointLines.has(lineOfAddress[a])) bp[a] = 1;
  }

  // ---- the assembler ----------------------------------------------------

  // One assembly of the editor's text: { ok, image, lineOfAddress, console,
  // diagnostics: [{ line, column, severity, message }] }.
  function assembleSource() {
    const bytes = utf8Encoder.encode(editor.value);
    const cap = M._zw_source_capacity();
    if (bytes.length > cap) {
      return { ok: false, console: '', diagnostics: [{ line: 0, severity: 'error', message: `The source is longer than ${cap} bytes.` }] };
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

  function showDiagnostics(result) {
    const list = $('diagnostics');
    list.textContent = '';
    errorLines = new Map();
    for (const d of result.diagnostics) {
      const li = document.createElement('li');
      li.className = d.severity;
      li.dataset.line = String(d.line);
      li.dataset.severity = d.severity;
      li.tabIndex = 0;
      const where = d.line > 0 ? `line ${d.line}${d.column > 0 ? `:${d.column}` : ''}: ` : '';
      li.textContent = `${where}${d.severity}: ${d.message}`;
      list.appendChild(li);
      const old = errorLines.get(d.line);
      if (d.line > 0 && (!old || (old.severity === 'warning' && d.severity === 'error'))) {
        errorLines.set(d.line, { severity: d.severity, message: d.message });
      }
    }
    if (result.diagnostics.length === 0) {
      const li = document.createElement('li');
      li.className = 'ok';
      li.textContent = result.ok ? 'No errors.' : 'The assembly failed.';
      list.appendChild(li);
    }
    renderEditor();
  }

  function scheduleCheck() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => { if (M) showDiagnostics(assembleSource()); }, CHECK_DELAY_MS);
  }

  function doAssemble() {
    if (!M) return;
    stopRun();
    clearTimeout(checkTimer);
    const result = assembleSource();
    showDiagnostics(result);
    $('assembler-output').textContent = result.console;
    if (!result.ok) {
      loaded = false;
      setMode('error');
      render();
      return;
    }
    lineOfAddress = result.lineOfAddress;
    assembledText = editor.value;
    loadImage(result.image);
    setMode('idle');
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
    run = { kind, clock: performance.now(), first: true };
    setMode('running');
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

  function finishRun() {
    stopRun();
    settle();
    render();
  }

  // One time slice. The run keeps a clock: the time at which the machine is
  // due to go on. Below full speed every step moves it on by 1/speed; a
  // pause (WAIT, NOP) moves it on by its milliseconds.
  function tick() {
    const current = run;
    if (!current) return;
    const start = performance.now();
    const rate = speed();
    const noWait = $('no-wait').checked;
    for (;;) {
      const now = performance.now();
      if (current.clock < now - 250) current.clock = now - 250;  // no burst after the tab slept
      if (current.clock > now + 0.5) { schedule(current.clock); break; }
      if (now - start > SLICE_MS) { schedule(0); break; }
      const budget = rate === Infinity ? FULL_SPEED_BATCH
        : Math.max(1, Math.min(FULL_SPEED_BATCH, Math.floor((now - current.clock) * rate / 1000) + 1));
      const before = M._zw_steps();
      const end = M._zw_run(budget, current.first ? 1 : 0);
      const ran = M._zw_steps() - before;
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
      finishRun();
      return;
    }
    requestRender();
  }

  function doRun() { startRun('run'); }

  function doPause() {
    if (!run) return;
    finishRun();
  }

  function doStep() {
    if (!loaded || run) return;
    M._zw_run(1, 1);
    settle();
    render();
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
    M._zw_step_back(1);
    settle();
    render();
  }

  function doReset() {
    if (!loaded) return;
    stopRun();
    M._zw_reset();
    setMode('idle');
    render();
  }

  function setMode(m) {
    mode = m;
    const el = $('machine-state');
    el.dataset.value = m;
    el.textContent = m;
  }

  // ---- the machine view -------------------------------------------------

  const memoryCells = [];
  const portParts = [];

  function buildMachine() {
    const mem = $('memory');
    mem.appendChild(Object.assign(document.createElement('div'), { className: 'head' }));
    for (let c = 0; c < 16; c++) {
      mem.appendChild(Object.assign(document.createElement('div'), { className: 'head', textContent: `+${c.toString(16).toUpperCase()}` }));
    }
    for (let r = 0; r < 16; r++) {
      mem.appendChild(Object.assign(document.createElement('div'), { className: 'head', textContent: pad3(r * 16) }));
      for (let c = 0; c < 16; c++) {
        const a = r * 16 + c;
        const cell = Object.assign(document.createElement('div'), { className: 'cell', id: `mem-${a}`, textContent: '000' });
        cell.dataset.value = '0';
        cell.setAttribute('role', 'gridcell');
        cell.title = `address ${a}`;
        mem.appendChild(cell);
        memoryCells.push(cell);
      }
    }
    const ports = $('ports');
    for (let p = 0; p < 10; p++) {
      const name = Object.assign(document.createElement('span'), { className: 'port-name', textContent: `P${p}` });
      const leds = Object.assign(document.createElement('span'), { className: 'leds' });
      leds.setAttribute('aria-hidden', 'true');
      const ledList = [];
      for (let b = 7; b >= 0; b--) {
        const led = Object.assign(document.createElement('span'), { className: 'led', title: `bit ${b}` });
        leds.appendChild(led);
        ledList.push(led);
      }
      const value = Object.assign(document.createElement('span'), { className: 'port-value', id: `port-${p}`, textContent: '000' });
      value.dataset.value = '0';
      value.setAttribute('aria-label', `port ${p}`);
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
      ports.append(name, leds, value, input);
      portParts.push({ ledList, value, enable, switches, number });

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

  function setValue(el, value, text, changed) {
    const v = String(value);
    if (el.dataset.value !== v) { el.dataset.value = v; el.textContent = text; }
    el.classList.toggle('changed', changed);
  }

  function requestRender() {
    if (renderQueued) return;
    renderQueued = true;
    requestAnimationFrame(() => { renderQueued = false; render(); });
  }

  function render() {
    if (!M) return;
    const now = readView(0);
    const steps = M._zw_steps();
    const before = steps > 0 ? readView(1) : now;
    const diff = (i) => steps > 0 && now[i] !== before[i];
    for (let r = 0; r < 4; r++) setValue($(`reg-R${r}`), now[VIEW.reg + r], pad3(now[VIEW.reg + r]), diff(VIEW.reg + r));
    setValue($('reg-PC'), now[VIEW.pc], pad3(now[VIEW.pc]), diff(VIEW.pc));
    setValue($('reg-SP'), now[VIEW.sp], pad3(now[VIEW.sp]), diff(VIEW.sp));
    const flag = (v, bit) => ((v >> bit) & 1);
    [['S', 7], ['Z', 6], ['C', 0]].forEach(([f, bit]) => {
      const v = flag(now[VIEW.rs], bit);
      setValue($(`flag-${f}`), v, String(v), steps > 0 && v !== flag(before[VIEW.rs], bit));
    });
    setValue($('reg-RSI'), now[VIEW.rsi], String(now[VIEW.rsi]), diff(VIEW.rsi));
    for (let a = 0; a < 256; a++) {
      const cell = memoryCells[a];
      setValue(cell, now[VIEW.memory + a], pad3(now[VIEW.memory + a]), diff(VIEW.memory + a));
      cell.classList.toggle('pc', a === now[VIEW.pc]);
      cell.classList.toggle('sp', a === now[VIEW.sp]);
    }
    for (let p = 0; p < 10; p++) {
      const v = now[VIEW.ports + p];
      const part = portParts[p];
      setValue(part.value, v, pad3(v), diff(VIEW.ports + p));
      part.ledList.forEach((led, i) => led.classList.toggle('on', ((v >> (7 - i)) & 1) === 1));
    }
    setValue($('steps'), steps, steps.toLocaleString('en'), false);
    $('current-instruction').textContent = loaded ? describeCurrent(now) : '';
    requestTraceRender();
    // The line map holds for the text that was assembled, not for later edits
    // (after an Assemble that failed no program is in the machine to map).
    const edited = loaded && lineOfAddress !== null && editor.value !== assembledText;
    $('source-edited').hidden = !edited;
    const line = loaded && lineOfAddress && !edited ? lineOfAddress[now[VIEW.pc]] : 0;
    if (line !== currentLine) {
      currentLine = line;
      renderEditor();
      if (line > 0 && !run) scrollToLine(line);
    }
    updateButtons();
  }

  function describeCurrent(v) {
    const pc = v[VIEW.pc];
    const code = v[VIEW.memory + pc];
    const ended = M._zw_ended();
    if (ended === RUN_STOP) return `Stopped at ${pad3(pc)} (STOP).`;
    if (ended === RUN_UNIMPLEMENTED) return `Code ${v[VIEW.op]} is no instruction.`;
    return `Next: ${pad3(pc)}  code ${pad3(code)}`;
  }

  // The trace pane follows at the next frame: a thousand steps in a row
  // redraw it once.
  let traceQueued = false;
  function requestTraceRender() {
    if (traceQueued) return;
    traceQueued = true;
    requestAnimationFrame(() => { traceQueued = false; if (M) renderTrace(); });
  }

  function renderTrace() {
    const base = M._zw_trace_base();
    const length = M._zw_trace_length();
    const limit = run ? TRACE_SHOWN_RUNNING : TRACE_SHOWN;
    if (base === shownTrace.base && length === shownTrace.length && limit === shownTrace.limit) return;
    shownTrace = { base, length, limit };
    const data = M._zw_trace_data();
    let from = Math.max(0, length - limit);
    const bytes = heap();
    if (from > 0) while (from < length && bytes[data + from - 1] !== 10) from++;
    const pre = $('trace');
    const atEnd = pre.scrollTop + pre.clientHeight >= pre.scrollHeight - 4;
    pre.textContent = readText(data + from, length - from);
    if (atEnd || run) pre.scrollTop = pre.scrollHeight;
    const total = base + length;
    $('trace-info').textContent = from > 0 || base > 0
      ? `Trace: ${total.toLocaleString('en')} bytes; showing the last ${(length - from).toLocaleString('en')}.`
      : `Trace: ${total.toLocaleString('en')} bytes.`;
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
      if (/\.bin$/i.test(file.name)) {
        stopRun();
        programName = name;
        lineOfAddress = null;
        assembledText = null;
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

  function fromBase64Url(text) {
    const b64 = text.replace(/-/g, '+').replace(/_/g, '/');
    const s = atob(b64 + '='.repeat((4 - (b64.length % 4)) % 4));
    return Uint8Array.from(s, (c) => c.charCodeAt(0));
  }

  function shareLink() {
    const url = location.href.replace(/#.*$/, '') + '#src=' + toBase64Url(utf8Encoder.encode(editor.value));
    const field = $('share-link');
    field.value = url;
    history.replaceState(null, '', url);
    field.focus();
    field.select();
    if (navigator.clipboard) navigator.clipboard.writeText(url).catch(() => {});
  }

  // A link that carries a program: #src= and the source's UTF-8 bytes in
  // base64url (padding optional). Returns true when it held one.
  function openFromHash() {
    const m = /^#src=([A-Za-z0-9_=-]*)$/.exec(location.hash);
    if (!m) {
      if (location.hash.startsWith('#src=')) $('load-error').textContent = 'The link does not hold a program (bad base64url).';
      return false;
    }
    try {
      setSource(utf8.decode(fromBase64Url(m[1])), 'shared');
      $('load-error').textContent = '';
      return true;
    } catch (e) {
      $('load-error').textContent = 'The link does not hold a program (bad base64url).';
      return false;
    }
  }

  // ---- keys and wiring --------------------------------------------------

  function showTab(which) {
    for (const [tab, pane] of [['tab-trace', 'trace-pane'], ['tab-disassembly', 'disassembly-pane'], ['tab-assembler', 'assembler-pane']]) {
      const on = tab === which;
      $(tab).setAttribute('aria-selected', String(on));
      $(pane).hidden = !on;
    }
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

  const shortcuts = {
    KeyA: doAssemble, KeyR: doRun, KeyP: doPause, KeyS: doStep, KeyO: doStepOver, KeyB: doStepBack, KeyX: doReset,
    KeyG: () => toggleBreakpoint(cursorLine()),
    Comma: () => changeSpeed(-1), Period: () => changeSpeed(1),
    KeyT: () => toggleCheckbox('trace-on'), KeyN: () => toggleCheckbox('no-wait'),
    KeyM: () => $('examples').focus(), KeyL: () => $('load-file').click(),
    KeyW: () => $('save-asm').click(), KeyY: () => $('save-bin').click(), KeyK: shareLink,
    Digit1: () => editor.focus(), Digit2: () => $('machine').focus(),
    Digit3: () => { showTab('tab-trace'); $('trace').focus(); },
    Digit4: () => { showTab('tab-disassembly'); $('disassembly').focus(); },
  };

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
    $('save-asm').addEventListener('click', () => download(`${programName}.asm`, utf8Encoder.encode(editor.value), 'text/plain'));
    $('save-bin').addEventListener('click', () => { if (imageBytes) download(`${programName}.bin`, imageBytes, 'application/octet-stream'); });
    $('save-trace').addEventListener('click', () => {
      if (M) download(`${programName}.trace.txt`, heap().slice(M._zw_trace_data(), M._zw_trace_data() + M._zw_trace_length()), 'text/plain');
    });
    $('share').addEventListener('click', shareLink);
    const menu = $('examples');
    for (const ex of window.ZORVI_EXAMPLES || []) menu.appendChild(new Option(ex.name, ex.name));
    menu.addEventListener('change', () => {
      const ex = (window.ZORVI_EXAMPLES || []).find((e) => e.name === menu.value);
      if (!ex) return;
      setSource(ex.source, ex.name);
      doAssemble();
    });
    for (const tab of ['tab-trace', 'tab-disassembly', 'tab-assembler']) $(tab).addEventListener('click', () => showTab(tab));

    editor.addEventListener('input', () => { renderEditor(); scheduleCheck(); render(); });
    editor.addEventListener('scroll', syncScroll);
    // Tab types a tab in the editor; Esc first lets Tab move the focus on.
    let tabMovesFocus = false;
    editor.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { tabMovesFocus = true; return; }
      if (e.key === 'Tab' && !tabMovesFocus && !e.shiftKey && !e.altKey && !e.ctrlKey) {
        e.preventDefault();
        document.execCommand('insertText', false, '\t');
      }
      tabMovesFocus = false;
    });
    editor.addEventListener('blur', () => { tabMovesFocus = false; });
    gutter.addEventListener('click', (e) => {
      const ln = e.target.closest('.ln');
      if (ln) toggleBreakpoint(Number(ln.dataset.line));
    });
    $('diagnostics').addEventListener('click', (e) => {
      const li = e.target.closest('li[data-line]');
      if (li && Number(li.dataset.line) > 0) moveCursorToLine(Number(li.dataset.line));
    });
    $('diagnostics').addEventListener('keydown', (e) => {
      const li = e.target.closest('li[data-line]');
      if (li && e.key === 'Enter' && Number(li.dataset.line) > 0) moveCursorToLine(Number(li.dataset.line));
    });
    document.addEventListener('keydown', (e) => {
      if (!e.altKey || e.ctrlKey || e.metaKey) return;
      const action = shortcuts[e.code];
      if (!action) return;
      e.preventDefault();
      action();
    });
    window.addEventListener('hashchange', () => { if (openFromHash()) doAssemble(); });
  }

  buildMachine();
  wire();
  showSpeed();
  renderEditor();
  updateButtonsBeforeCore();

  function updateButtonsBeforeCore() {
    for (const id of ['assemble', 'run', 'pause', 'step', 'step-over', 'step-back', 'reset', 'save-bin']) $(id).disabled = true;
  }

  ZorviCore().then((module) => {
    M = module;
    $('assemble').disabled = false;
    for (let p = 0; p < 10; p++) {
      const part = portParts[p];
      M._zw_set_input(p, part.enable.checked ? 1 : 0, Number(part.number.value) || 0);
    }
    M._zw_set_trace($('trace-on').checked ? 1 : 0);
    if (!openFromHash()) {
      const first = (window.ZORVI_EXAMPLES || []).find((e) => e.name === 'countdown');
      if (first && editor.value === '') setSource(first.source, first.name);
    }
    doAssemble();
    document.body.dataset.ready = 'true';
  });
})();
