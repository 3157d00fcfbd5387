// The module's functions for texts (build/web/zorvi_core.js) in node: the
// limits of the assembler's source, the link decoder and the exercises.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const h = require('./helpers');

const ZorviCore = require(path.join(h.ROOT, 'build', 'web', 'zorvi_core.js'));

function assemble(M, text) {
  const bytes = Buffer.from(text, 'utf8');
  if (bytes.length <= M._zw_source_capacity()) M.HEAPU8.set(bytes, M._zw_source_buffer());
  const status = M._zw_assemble(bytes.length);
  const diagnostics = [];
  for (let i = 0; i < M._zw_asm_diagnostic_count(); i++) {
    M._zw_asm_diagnostic(i);
    diagnostics.push({
      line: M._zw_asm_diagnostic_line(),
      error: M._zw_asm_diagnostic_is_error() === 1,
      message: Buffer.from(M.HEAPU8.subarray(M._zw_text(), M._zw_text() + M._zw_text_length())).toString('utf8'),
    });
  }
  return { status, diagnostics };
}

test('a source past what the page assembles gets one error that says so, never an abort', async () => {
  const M = await ZorviCore();
  const cases = [
    // [what, source, status, message or null for a good assembly]
    ['100,000 empty lines', ' \n'.repeat(100000) + ' stop\n end\n', 0, null],
    ['200,000 lines', ' \n'.repeat(199998) + ' stop\n end\n', 0, null],
    ['one line more', ' \n'.repeat(199999) + ' stop\n end\n', 255, /more than 200000 lines/],
    ['a million empty lines', '\n'.repeat(1000000), 255, /more than 200000 lines/],
    ['past the buffer', ' stop\n end\n' + '/'.repeat(M._zw_source_capacity()), 255, /bytes long, and the page assembles at most 1048576 bytes/],
  ];
  for (const [what, source, status, message] of cases) {
    const r = assemble(M, source);
    assert.equal(r.status, status, what);
    if (message === null) {
      assert.deepEqual(r.diagnostics, [], what);
    } else {
      assert.equal(r.diagnostics.length, 1, what);
      assert.ok(r.diagnostics[0].error, what);
      assert.match(r.diagnostics[0].message, message, what);
    }
  }
  // The module still assembles and runs after them.
  assert.equal(assemble(M, ' mov 7,r0\n stop\n end\n').status, 0);
  M.HEAPU8.set(M.HEAPU8.subarray(M._zw_asm_image(), M._zw_asm_image() + 256), M._zw_image_buffer());
  M._zw_load(256);
  assert.equal(M._zw_run(10, 0), 1);
  assert.equal(M.HEAPU8[M._zw_view(0) + 256], 7);
});

// The text functions of web/README.md (Module API): input in a buffer, JSON out.
function call(M, fn, text, buffer = 'input') {
  const bytes = Buffer.from(text, 'utf8');
  const at = buffer === 'input' ? M._zw_input_buffer() : M._zw_source_buffer();
  M.HEAPU8.set(bytes, at);
  const length = M[fn](bytes.length);
  return JSON.parse(Buffer.from(M.HEAPU8.subarray(M._zw_json(), M._zw_json() + length)).toString('utf8'));
}

const SEVEN = '[exercise]\nname = "Seven"\n[[case]]\nname = "puts seven"\npoints = 2\nfeedback = "Use `MOV 7,R0`."\n' +
  '[case.expect]\nregisters = { R0 = 7 }\n[[case]]\nname = "secret case"\nvisibility = "hidden"\n[case.expect]\nregisters = { R0 = 99 }\n';

test('a link decodes in the module: its program, its exercise and its other keys, or an error', async () => {
  const M = await ZorviCore();
  const link = call(M, '_zw_link_decode', '#src=' + Buffer.from(' mov 7,r0\n').toString('base64url') + '&ports=leds');
  assert.deepEqual(link, { ok: true, error: '', source: ' mov 7,r0\n', exercise: null, params: { ports: 'leds' } });
  const bad = call(M, '_zw_link_decode', '#src=ab!d');
  assert.equal(bad.ok, false);
  assert.equal(bad.error, 'src: not base64url at character 3');
  const long = M._zw_link_decode(M._zw_input_capacity() + 1);
  assert.match(JSON.parse(Buffer.from(M.HEAPU8.subarray(M._zw_json(), M._zw_json() + long)).toString()).error, /more than the 4194304 bytes/);
});

test('an exercise opens in the module without its hidden cases, and Check gives the grader\'s verdicts and texts', async () => {
  const M = await ZorviCore();
  assert.equal(call(M, '_zw_exercise_check', ' stop\n end\n', 'source').error, 'no exercise is open');

  const bundle = JSON.stringify({ name: 'Seven', statement: '# Seven', cases: SEVEN });
  const opened = call(M, '_zw_exercise_open', '#exercise=' + Buffer.from(bundle).toString('base64url'));
  assert.deepEqual(opened, { ok: true, error: '', name: 'Seven', statement: '# Seven', cases: [{ name: 'puts seven', description: '', points: 2 }] });

  const wrong = call(M, '_zw_exercise_check', ' mov 6,r0\n stop\n end\n', 'source');
  assert.equal(wrong.assembled, true);
  assert.equal(wrong.score, 0);
  assert.equal(wrong.max_score, 2);
  assert.equal(wrong.cases.length, 1);
  const c = wrong.cases[0];
  assert.equal(c.passed, false);
  assert.deepEqual(c.failures, [{ what: 'register R0', expected: '7', actual: '6' }]);
  assert.equal(c.feedback, 'Use `MOV 7,R0`.');
  assert.match(c.text, /^register R0: expected 7, came 6\nfeedback: Use `MOV 7,R0`\.\nreproduce: zorvi program\.bin /);

  const right = call(M, '_zw_exercise_check', ' mov 7,r0\n stop\n end\n', 'source');
  assert.equal(right.score, 2);
  assert.equal(right.cases[0].passed, true);

  const broken = call(M, '_zw_exercise_check', ' mvo 7,r0\n stop\n end\n', 'source');
  assert.equal(broken.assembled, false);
  assert.equal(broken.diagnostics[0], 'does not assemble: the error is on line 1');

  // A file that does not open leaves the open exercise open.
  const bad = call(M, '_zw_exercise_open', '[[case]]\nname = "a"\npionts = 1\n');
  assert.equal(bad.ok, false);
  assert.match(bad.error, /^cases\.toml:3:1: /);
  assert.equal(call(M, '_zw_exercise_check', ' mov 7,r0\n stop\n end\n', 'source').score, 2);
});
