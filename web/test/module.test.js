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
