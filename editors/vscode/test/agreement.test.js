// The grammar held to zorviLSP: on every fixture, each token that the
// language server reports (from the assembler's own reading) is one token
// of the grammar with the scope of its kind, so that the colours before the
// server starts are the colours after.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { grammar, tokenise, fixtureDir, fixtures } = require('./grammar_support');

const NATIVE = process.env.ZORVI_NATIVE_BUILD || path.join(__dirname, '..', '..', '..', 'build', 'default');
const scopeOfKind = {
  mnemonic: 'keyword.other.mnemonic.zorvi',
  directive: 'keyword.control.directive.zorvi',
  register: 'variable.language.register.zorvi',
  number: 'constant.numeric.decimal.zorvi',
  variable: 'variable.other.constant',
  label: 'entity.name.label',
  comment: 'comment.line.zorvi',
  invalid: 'invalid.illegal.zorvi',
};

function serverTokens(text) {
  const messages = [
    { jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } },
    { jsonrpc: '2.0', method: 'textDocument/didOpen', params: { textDocument: { uri: 'file:///f.asm', version: 1, text } } },
    { jsonrpc: '2.0', id: 2, method: 'textDocument/semanticTokens/full', params: { textDocument: { uri: 'file:///f.asm' } } },
  ];
  const input = Buffer.concat(messages.map((m) => {
    const body = Buffer.from(JSON.stringify(m));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  }));
  const out = spawnSync(path.join(NATIVE, 'lsp', 'zorviLSP'), [], { input }).stdout.toString();
  const replies = out.split(/Content-Length: \d+\r\n\r\n/).filter(Boolean).map((s) => JSON.parse(s));
  const legend = replies.find((r) => r.id === 1).result.capabilities.semanticTokensProvider.legend.tokenTypes;
  const data = replies.find((r) => r.id === 2).result.data;
  const tokens = [];
  let line = 0, start = 0;
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    tokens.push({ line, start, end: start + data[i + 2], kind: legend[data[i + 3]] });
  }
  return tokens;
}

for (const name of fixtures) {
  test(`the grammar agrees with zorviLSP on ${name}`, async () => {
    const text = fs.readFileSync(path.join(fixtureDir, name), 'utf8');
    const lines = text.split('\n');
    const grammarTokens = tokenise(await grammar(), lines);
    const reported = serverTokens(text);
    assert.ok(reported.length > 10, `zorviLSP reported ${reported.length} tokens`);
    for (const t of reported) {
      const where = `${name}:${t.line + 1}: ${t.kind} \`${lines[t.line].slice(t.start, t.end)}\``;
      const g = grammarTokens[t.line].find((x) => x.start === t.start && x.end === t.end);
      const seen = grammarTokens[t.line].map((x) => `${lines[t.line].slice(x.start, x.end)}=${x.scopes.slice(1).join(' ')}`);
      assert.ok(g, `${where}: no grammar token of that text; grammar: ${seen.join(' | ')}`);
      assert.ok(g.scopes.some((s) => s.startsWith(scopeOfKind[t.kind])), `${where}: grammar gives ${g.scopes.join(' ')}`);
    }
  });
}
