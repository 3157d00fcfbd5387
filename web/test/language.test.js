// The language service in the page's module (zw_lsp, zw_language_facts)
// held to zorviLSP: the same messages give the same answers, since both are
// the one protocol layer over the one service.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const ZorviCore = require(path.join(ROOT, 'build', 'web', 'zorvi_core.js'));
const NATIVE = process.env.ZORVI_NATIVE_BUILD || path.join(ROOT, 'build', 'default');

const uri = 'file:///program.asm';
const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
const session = [
  { jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } },
  { jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri, version: 1, text: '$COUNT 3 / é\n#loop\n\tmov $COUNT,r0\n\tjnz #lopp\n\tstp\n' } } },
  { jsonrpc: '2.0', id: 2, method: 'textDocument/hover', params: at(2, 2) },
  { jsonrpc: '2.0', id: 3, method: 'textDocument/completion', params: at(3, 6) },
  { jsonrpc: '2.0', id: 4, method: 'textDocument/definition', params: at(2, 7) },
  { jsonrpc: '2.0', id: 5, method: 'textDocument/rename', params: { ...at(1, 2), newName: 'again' } },
  { jsonrpc: '2.0', id: 6, method: 'textDocument/codeAction',
    params: { textDocument: { uri }, range: { start: { line: 3, character: 0 }, end: { line: 4, character: 0 } }, context: { diagnostics: [] } } },
  { jsonrpc: '2.0', id: 7, method: 'textDocument/semanticTokens/full', params: { textDocument: { uri } } },
  { jsonrpc: '2.0', method: 'textDocument/didChange',
    params: { textDocument: { uri, version: 2 }, contentChanges: [{ range: { start: { line: 3, character: 7 }, end: { line: 3, character: 9 } }, text: 'oo' }] } },
  { jsonrpc: '2.0', id: 8, method: 'shutdown' },
];

function nativeReplies(messages) {
  const input = Buffer.concat(messages.map((m) => {
    const body = Buffer.from(JSON.stringify(m));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  }));
  const r = spawnSync(path.join(NATIVE, 'lsp', 'zorviLSP'), [], { input });
  const out = [];
  let rest = r.stdout;
  while (rest.length > 0) {
    const end = rest.indexOf('\r\n\r\n');
    const length = Number(/Content-Length: (\d+)/.exec(rest.subarray(0, end).toString())[1]);
    out.push(JSON.parse(rest.subarray(end + 4, end + 4 + length).toString()));
    rest = rest.subarray(end + 4 + length);
  }
  return out;
}

test('zw_lsp answers as zorviLSP does', async () => {
  const M = await ZorviCore();
  const lsp = M.cwrap('zw_lsp', 'string', ['string']);
  const page = session.flatMap((m) => JSON.parse(lsp(JSON.stringify(m))));
  const native = nativeReplies(session);
  assert.ok(native.length >= session.length - 2, `zorviLSP sent ${native.length} messages`);
  assert.deepEqual(page, native);
  const diagnostics = page.find((m) => m.method === 'textDocument/publishDiagnostics').params.diagnostics;
  assert.deepEqual(diagnostics.map((d) => d.range.start), [{ line: 3, character: 5 }, { line: 4, character: 1 }]);
});

test('zw_lsp: a broken message gets an error and the service goes on', async () => {
  const M = await ZorviCore();
  const lsp = M.cwrap('zw_lsp', 'string', ['string']);
  assert.equal(JSON.parse(lsp('{not json'))[0].error.code, -32700);
  assert.equal(JSON.parse(lsp(JSON.stringify(session[0])))[0].result.capabilities.positionEncoding, 'utf-16');
});

test('zw_language_facts: the instruction table for the editor', async () => {
  const M = await ZorviCore();
  const facts = JSON.parse(M.cwrap('zw_language_facts', 'string', [])());
  assert.equal(facts.mnemonics.reduce((n, m) => n + m.forms.length, 0), 168);
  const out = facts.mnemonics.find((m) => m.name === 'OUT');
  assert.deepEqual(out.forms.map((f) => [f.form, f.code, f.size]), [['OUT R0,(R1)', 175, 1], ['OUT N', 206, 2]]);
  assert.equal(out.forms[1].effect, 'port[n] := R0');
  assert.deepEqual(facts.registers.slice(0, 4), ['R0', 'R1', 'R2', 'R3']);
  assert.equal(facts.comment, '/');
  assert.deepEqual(facts.directives, ['END']);
});
