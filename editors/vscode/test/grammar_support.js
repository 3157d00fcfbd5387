// The generated grammar loaded as VS Code loads it (vscode-textmate with
// the Oniguruma regular expressions), and the fixtures it is tested on.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const oniguruma = require('vscode-oniguruma');
const vsctm = require('vscode-textmate');

const grammarPath = path.join(__dirname, '..', 'syntaxes', 'zorvi.tmLanguage.json');
const fixtureDir = path.join(__dirname, 'fixtures');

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

const fixtures = fs.readdirSync(fixtureDir).filter((f) => f.endsWith('.asm')).sort();

module.exports = { grammar, tokenise, fixtureDir, fixtures };
