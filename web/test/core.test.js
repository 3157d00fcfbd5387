// The page's machine module (build/web/zorvi_core.js) in node, without a
// browser: the parts of the trace and of step back that the page's tests
// would need minutes of clicking to reach.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

const ZorviCore = require(path.join(h.ROOT, 'build', 'web', 'zorvi_core.js'));
const RUN_STOP = 1;

function nativeImage(source) {
  const dir = h.tempDir('zorvi-web-core-');
  const file = path.join(dir, 'program.asm');
  fs.writeFileSync(file, source);
  const { bin } = h.nativeAssemble(file);
  fs.rmSync(dir, { recursive: true, force: true });
  return bin;
}

function load(M, bin) {
  M.HEAPU8.set(bin.subarray(0, 256), M._zw_image_buffer());
  M._zw_load(bin.length);
}

function trace(M) {
  const p = M._zw_trace_data();
  return Buffer.from(M.HEAPU8.subarray(p, p + M._zw_trace_length()));
}

function runToStop(M) {
  let end;
  do end = M._zw_run(1000000, 0); while (end === 0 || end === 4);
  return end;
}

// Where the trace entry of each step starts in zorvi's output.
function entryStarts(output) {
  return [...output.toString('latin1').matchAll(/^OP=/gm)].map((m) => m.index);
}

test('a trace longer than the buffer keeps its end, cut at a line start; step back reaches across the cut', async () => {
  // About 100,000 steps and 20 MB of trace.
  const bin = nativeImage('        mov 200,r2\n#outer\n#inner\n        inc r1\n        jnz #inner\n        dec r2\n        jnz #outer\n        stop\n        end\n');
  const native = h.nativeRun(bin);
  const M = await ZorviCore();
  load(M, bin);
  assert.equal(runToStop(M), RUN_STOP);
  const base = M._zw_trace_base();
  assert.ok(base > 0, 'the oldest part was dropped');
  assert.equal(base + M._zw_trace_length(), native.length);
  assert.equal(native[base - 1], 10);
  assert.ok(trace(M).equals(native.subarray(base)));

  const starts = entryStarts(native);
  const total = M._zw_steps();
  assert.equal(total, starts.length + 1);  // the STOP step has no entry of its own
  assert.equal(M._zw_step_back(10000), 10000);
  const end = starts[total - 10000];
  assert.equal(M._zw_trace_base() + M._zw_trace_length(), end);
  assert.ok(trace(M).equals(native.subarray(M._zw_trace_base(), end)));
  assert.equal(runToStop(M), RUN_STOP);
  assert.ok(trace(M).equals(native.subarray(M._zw_trace_base())));
});

test('step back across a switch of the trace gives each step the trace it had', async () => {
  const bin = nativeImage('#l\n        inc r0\n        mov r0,(50)\n        jmp #l\n        end\n');
  const M = await ZorviCore();
  load(M, bin);
  // Steps 1 to 5 traced, 6 to 10 not, 11 to 15 traced again.
  const lengths = [trace(M).length];
  for (let k = 1; k <= 15; k++) {
    if (k === 6) M._zw_set_trace(0);
    if (k === 11) M._zw_set_trace(1);
    M._zw_run(1, 1);
    lengths.push(trace(M).length);
  }
  assert.equal(lengths[10], lengths[5]);
  assert.ok(lengths[11] > lengths[10] && lengths[5] > lengths[4]);
  const whole = trace(M);
  for (let k = 14; k >= 0; k--) {
    assert.equal(M._zw_step_back(1), 1);
    assert.equal(M._zw_steps(), k);
    assert.ok(trace(M).equals(whole.subarray(0, lengths[k])), `trace at step ${k}`);
  }
  assert.equal(M.HEAPU8[M._zw_view(0) + 50], 0);
  assert.equal(M._zw_history_depth(), 0);
  assert.equal(M._zw_step_back(1), 0);
});
