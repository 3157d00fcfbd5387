// The machine's run loop with the trace off against the traced one: two
// modules run the same program through the same calls, one with the trace
// on (the step core, one step at a time), one with it off (the loop made for
// speed), and after every call they must agree on the answer, the step
// count and the whole machine, through breakpoints, step over, pauses,
// inputs, codes that are no instruction, and step back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

const ZorviCore = require(path.join(h.ROOT, 'build', 'web', 'zorvi_core.js'));
const VIEW_SIZE = 276;
const BUDGETS = [1, 3, 63, 64, 65, 1000, 1023, 1024, 1025, 100000];

// A small deterministic generator, so a failure names a seed that repeats.
function generator(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s;
  };
}

function assembleIn(M, source) {
  const bytes = Buffer.from(source, 'utf8');
  M.HEAPU8.set(bytes, M._zw_source_buffer());
  assert.equal(M._zw_assemble(bytes.length), 0, 'assembles');
  return Buffer.from(M.HEAPU8.subarray(M._zw_asm_image(), M._zw_asm_image() + 256));
}

function load(M, image) {
  M.HEAPU8.set(image, M._zw_image_buffer());
  M._zw_load(image.length);
}

function state(M) {
  const v = M._zw_view(0);
  return {
    view: Buffer.from(M.HEAPU8.subarray(v, v + VIEW_SIZE)).toString('hex'),
    steps: M._zw_steps(),
    ended: M._zw_ended(),
    pause: M._zw_last_pause(),
    depth: M._zw_history_depth(),
  };
}

// Runs `calls` on both machines and compares them after each one.
function compare(traced, untraced, image, calls, label) {
  load(traced, image);
  load(untraced, image);
  traced._zw_set_trace(1);
  untraced._zw_set_trace(0);
  for (let k = 0; k < calls.length; k++) {
    const c = calls[k];
    const answers = [traced, untraced].map((M) => {
      if (c.kind === 'run') return M._zw_run(c.budget, c.fromBreakpoint);
      if (c.kind === 'back') return M._zw_step_back(c.count);
      if (c.kind === 'breakpoint') { M.HEAPU8[M._zw_breakpoints() + c.address] = c.on; return 0; }
      if (c.kind === 'stop-at') { M._zw_set_stop_at(c.pc, c.sp); return 0; }
      if (c.kind === 'input') { M._zw_set_input(c.port, c.connected, c.value); return 0; }
      if (c.kind === 'reset') { M._zw_reset(); return 0; }
      throw new Error(c.kind);
    });
    const where = `${label}, call ${k} ${JSON.stringify(c)}`;
    assert.equal(answers[1], answers[0], `answer at ${where}`);
    assert.deepEqual(state(untraced), state(traced), `machine at ${where}`);
  }
}

function randomCalls(next, count) {
  const calls = [];
  for (let k = 0; k < count; k++) {
    const r = next() % 20;
    if (r < 10) calls.push({ kind: 'run', budget: BUDGETS[next() % BUDGETS.length], fromBreakpoint: next() % 2 });
    else if (r < 12) calls.push({ kind: 'back', count: 1 + (next() % 200) });
    else if (r < 15) calls.push({ kind: 'breakpoint', address: next() % 256, on: next() % 2 });
    else if (r < 17) calls.push({ kind: 'stop-at', pc: next() % 3 ? -1 : next() % 256, sp: next() % 256 });
    else if (r < 19) calls.push({ kind: 'input', port: next() % 10, connected: next() % 2, value: next() % 256 });
    else calls.push({ kind: 'reset' });
  }
  return calls;
}

test('every example runs alike with the trace off and on, call by call', async () => {
  const traced = await ZorviCore();
  const untraced = await ZorviCore();
  const examples = fs.readdirSync(h.EXAMPLES).filter((f) => f.endsWith('.asm'));
  assert.ok(examples.length > 0);
  for (const [i, file] of examples.entries()) {
    const image = assembleIn(traced, fs.readFileSync(path.join(h.EXAMPLES, file), 'utf8'));
    compare(traced, untraced, image, randomCalls(generator(1000 + i), 60), file);
  }
});

test('random images, with random breakpoints, step-over targets, inputs and steps back, run alike', async () => {
  const traced = await ZorviCore();
  const untraced = await ZorviCore();
  for (let seed = 1; seed <= 150; seed++) {
    const next = generator(seed);
    // Mostly instructions near each other, so loops, IN, OUT, WAIT and NOP come up.
    const image = Buffer.alloc(256);
    const length = 1 + (next() % 256);
    for (let a = 0; a < length; a++) image[a] = next() % 4 === 0 ? next() % 256 : [174, 175, 205, 206, 169, 220, 193, 194, 195, 176, 180, 192, 168, 128, 132][next() % 15];
    for (let a = 1; a < length; a++) {
      if (image[a - 1] === 205 || image[a - 1] === 206) image[a] = next() % 10;  // a port
      else if (image[a - 1] >= 192 && next() % 2) image[a] = next() % length;      // an address of the program
    }
    // Devices on a few ports from the start, so that IN, OUT and IN again on one port come up.
    const calls = [0, 1, 2].map((port) => ({ kind: 'input', port, connected: 1, value: next() % 256 }));
    compare(traced, untraced, image.subarray(0, length), calls.concat(randomCalls(next, 40)), `seed ${seed}`);
  }
});

test('a device on a port offers its value again after each IN, with the trace off as on', async () => {
  const traced = await ZorviCore();
  const untraced = await ZorviCore();
  // IN, overwrite the port with OUT, IN again: the second IN must read the device again.
  const image = assembleIn(traced, '#l\n        in 3\n        mov r0,(100)\n        inc r0\n        out 3\n        in 3\n        mov r0,(101)\n        nop\n        jmp #l\n        end\n');
  const calls = [{ kind: 'input', port: 3, connected: 1, value: 42 }];
  for (const budget of [1, 2, 3, 4, 5, 6, 7, 100]) calls.push({ kind: 'run', budget, fromBreakpoint: 0 });
  compare(traced, untraced, image, calls, 'in, out, in');
  assert.equal(untraced.HEAPU8[untraced._zw_view(0) + 101], 42);
});

test('a long run with the trace off stops where the traced one stops, and steps back alike', async () => {
  const traced = await ZorviCore();
  const untraced = await ZorviCore();
  const image = assembleIn(traced, '        mov 200,r2\n#outer\n#inner\n        inc r1\n        jnz #inner\n        dec r2\n        jnz #outer\n        stop\n        end\n');
  const calls = [{ kind: 'run', budget: 5000000, fromBreakpoint: 0 }, { kind: 'run', budget: 1, fromBreakpoint: 0 }];
  for (const count of [1, 63, 64, 1000, 1024, 10000]) calls.push({ kind: 'back', count });
  calls.push({ kind: 'run', budget: 5000000, fromBreakpoint: 0 });
  compare(traced, untraced, image, calls, 'nested loop');
  assert.equal(untraced._zw_ended(), 1, 'ends at STOP');
  assert.ok(untraced._zw_steps() > 100000);
});
