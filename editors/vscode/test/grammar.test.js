// The generated TextMate grammar on the fixture files, tokenised as VS Code
// does (vscode-textmate with the Oniguruma regular expressions). In a
// fixture, a line "/! TEXT SCOPE" says that TEXT on the source line above
// it (TEXT@N: its Nth occurrence there) is exactly one token with SCOPE.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const oniguruma = require('vscode-oniguruma');
const vsctm = require('vscode-textmate');

const grammarPath = path.join(__dirname, '..', 'syntaxes', 'zorvi.tmLanguage.json');
const fixtureDir = path.join(__dirname, 'fixtures');

// Every scope the grammar gives, one per token kind of the language.
const kinds = [
  'comment.line.zorvi',
  'keyword.other.mnemonic.zorvi',
  'keyword.control.directive.zorvi',
  'variable.language.register.zorvi',
  'constant.numeric.decimal.zorvi',
  'variable.other.constant.definition.zorvi',
  'variable.other.constant.zorvi',
  'entity.name.label.definition.zorvi',
  'entity.name.label.zorvi',
  'punctuation.separator.zorvi',
  'invalid.illegal.zorvi',
];

let grammarPromise;
function grammar() {
  grammarPromise ??= (async () => {
    await oniguruma.loadWASM(fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer);
    const registry = new vsctm.Registry({
      onigLib: Promise.resolve({
        createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
        createOnigString: (s) => new oniguruma.OnigString(s),
      }),
      loadGrammar: async (scopeName) =>
        scopeName === 'source.zorvi' ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
    });
    return registry.loadGrammar('source.zorvi');
  })();
  return grammarPromise;
}

function tokenise(g, lines) {
  let state = vsctm.INITIAL;
  return lines.map((line) => {
    const r = g.tokenizeLine(line, state);
    state = r.ruleStack;
    return r.tokens.map((t) => ({ start: t.startIndex, end: Math.min(t.endIndex, line.length), scopes: t.scopes }));
  });
}

// [{ line, source, text, nth, scope }] of a fixture.
function assertionsOf(lines) {
  const out = [];
  let source = -1;
  lines.forEach((line, i) => {
    const m = /^\/! (.+) (\S+)$/.exec(line);
    if (!m) {
      source = i;
      return;
    }
    const at = /^(.*)@(\d+)$/.exec(m[1]);
    out.push({ line: source, text: at ? at[1] : m[1], nth: at ? Number(at[2]) : 1, scope: m[2], where: i + 1 });
  });
  return out;
}

const fixtures = fs.readdirSync(fixtureDir).filter((f) => f.endsWith('.asm')).sort();

for (const name of fixtures) {
  test(`tokens of ${name}`, async () => {
    const g = await grammar();
    const lines = fs.readFileSync(path.join(fixtureDir, name), 'utf8').split('\n');
    const tokens = tokenise(g, lines);
    const assertions = assertionsOf(lines);
    assert.ok(assertions.length > 0, 'the fixture asserts something');
    for (const a of assertions) {
      const where = `${name}:${a.where}: \`${a.text}\` on ${JSON.stringify(lines[a.line])}`;
      assert.ok(a.line >= 0, `${where}: no source line above`);
      let start = -1;
      for (let k = 0; k < a.nth; k++) start = lines[a.line].indexOf(a.text, start + 1);
      assert.ok(start >= 0, `${where}: not found`);
      const end = start + a.text.length;
      const token = tokens[a.line].find((t) => t.start === start && t.end === end);
      const seen = tokens[a.line].map((t) => `${lines[a.line].slice(t.start, t.end)}=${t.scopes.slice(1).join(' ')}`);
      assert.ok(token, `${where}: no token of exactly that text; tokens: ${seen.join(' | ')}`);
      assert.ok(token.scopes.includes(a.scope), `${where}: scopes ${token.scopes.join(' ')}, not ${a.scope}`);
    }
  });
}

test('the fixtures cover every token kind', () => {
  const asserted = new Set();
  for (const name of fixtures)
    for (const a of assertionsOf(fs.readFileSync(path.join(fixtureDir, name), 'utf8').split('\n'))) asserted.add(a.scope);
  assert.deepStrictEqual(kinds.filter((k) => !asserted.has(k)), []);
});

test('every mnemonic of the table is one', async () => {
  // The mnemonics as the instruction reference lists them, one source form per row.
  const reference = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'docs', 'instruction-set.md'), 'utf8');
  const mnemonics = new Set([...reference.matchAll(/^\| \d+ \| \d \| `([A-Z]+)/gm)].map((m) => m[1]));
  assert.ok(mnemonics.size > 20, `found ${mnemonics.size} mnemonics in the reference`);
  const g = await grammar();
  for (const m of mnemonics) {
    const [tokens] = tokenise(g, [`\t${m.toLowerCase()}`]);
    const t = tokens.find((x) => x.start === 1);
    assert.ok(t && t.end === 1 + m.length && t.scopes.includes('keyword.other.mnemonic.zorvi'), m);
  }
});
